#include "SettingsPage.h"

#include "ControlColumn.h"
#include "LayoutDensity.h"
#include "MultizonePanel.h"

#include "card/Kv3Card.h"
#include "device_files/SettingsFile.h"
#include "device_files/ValueText.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/FlagScope.h"
#include "ui_support/UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

using namespace Kv3Binary;

namespace {

// One control of the settings column, in the order the column is built. A
// range field is a list, an address an edit box, a flag a check box.
struct TSettingsRow
{
    const TSettingsField* Field;
    QString Caption;
    QString ComponentName;  // empty: the control has none
    QStringList Items;      // a list's own items; empty: the integers of the field's range
    int Width;
};

const std::vector<TSettingsRow>& SettingsRows()
{
    namespace F = SettingsField;
    static const std::vector<TSettingsRow> Rows{
        {&F::Timezone, QStringLiteral("Часовой пояс от МСК"), {}, {}, 80},
        {&F::SoundVolume, QStringLiteral("Громкость встроенного динамика"), QStringLiteral("SoundVolumeCombo"), {}, 80},
        {&F::EncoderDivider, QStringLiteral("Делитель энкодера"), {}, {}, 80},
        {&F::LcdBrightness, QStringLiteral("Яркость LCD"), {}, {}, 80},
        {&F::SlwBrightness, QStringLiteral("Яркость вторичных часов"), {}, {}, 80},
        // Item k stands for k x 0.25 V; the item index is the stored value.
        {&F::AudioLevel, QStringLiteral("Уровень аудиосигнала, В"), QStringLiteral("AudioLevelCombo"),
         {"0", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00"}, 80},
        {&F::AmpRelay, QStringLiteral("Реле усилителя"), QStringLiteral("AmpRelayCombo"),
         {QStringLiteral("Не используется"), QStringLiteral("Реле 1"), QStringLiteral("Реле 2"),
          QStringLiteral("Реле 3"), QStringLiteral("Реле 4"), QStringLiteral("Реле 5")}, 150},
        {&F::AmpLead, QStringLiteral("Усилитель до музыки, сек"), {}, {}, 80},
        {&F::ModbusAddr, QStringLiteral("Адрес Modbus"), {}, {}, 80},
        {&F::ExtClockPort, QStringLiteral("Порт внешних часов"), {}, {}, 80},
        {&F::Ntp1, QStringLiteral("NTP сервер 1"), {}, {}, 150},
        {&F::Ntp2, QStringLiteral("NTP сервер 2"), {}, {}, 150},
        {&F::InnerMuted, QStringLiteral("Отключать внутренний динамик по расписанию"), {}, {}, 300},
        {&F::OutputsEnabled, QStringLiteral("Выходы включены"), {}, {}, 300},
        {&F::SlwEnabled, QStringLiteral("Вторичные часы включены"), {}, {}, 300},
        {&F::SlwAuto, QStringLiteral("Автояркость вторичных часов"), {}, {}, 300},
        {&F::AmpInvert, QStringLiteral("Инверсия реле усилителя"), {}, {}, 300},
        {&F::ExternalRelays, QStringLiteral("Внешние реле включены"), QStringLiteral("ExternalRelaysCheck"), {}, 300},
        {&F::ModbusMultiple, QStringLiteral("Многократная отправка Modbus"), {}, {}, 300},
        {&F::InternetEnabled, QStringLiteral("Интернет-синхронизация включена"), {}, {}, 300},
        {&F::InternetSettingsEnabled, QStringLiteral("Синхронизация настроек через Интернет"),
         QStringLiteral("InternetSettingsCheck"), {}, 300},
    };
    return Rows;
}

// Built by hand between the lists and the check boxes: its caption is as
// wide as its text, and the row is 6 higher than a list's.
const TSettingsRow& SpeedRow()
{
    static const TSettingsRow Row{&SettingsField::Rs485Speed, QStringLiteral("Скорость RS485"), {},
                                  {QStringLiteral("0 - 9.6kbps"), QStringLiteral("1 - 115.2kbps"),
                                   QStringLiteral("2 - 4.5Mbps")},
                                  150};
    return Row;
}

bool IsCheckRow(const TSettingsRow& row)
{
    return row.Field->Kind == TSettingsFieldKind::Flag || row.Field->Kind == TSettingsFieldKind::ExternalRelays;
}

constexpr int ColumnLeft = 18;
constexpr int ListLeft = 238;  // of the column's lists and edit boxes
constexpr int ColumnTop = 14;
constexpr int MarginAfterContent = 14;
constexpr QRect MultizonePlace(430, 14, 660, 366);
constexpr int ButtonBarHeight = 42;

} // namespace

TSettingsPage::TSettingsPage(TKv3Card& card, TUserDialogs& dialogs, TLayoutDensity& density, QUndoStack& editHistory,
                             QWidget* parent)
    : QWidget(parent), TDeferredControls(static_cast<QWidget&>(*this)), Card(card), Dialogs(dialogs), Density(density),
      EditHistory(editHistory)
{
    connect(&Card, &TKv3Card::TargetFirmwareChanged, this, &TSettingsPage::ShowTargetFirmware);
}

void TSettingsPage::showEvent(QShowEvent* event)
{
    // The controls are made when the user first turns to the page.
    EnsureControls();
    QWidget::showEvent(event);
}

void TSettingsPage::BuildControls()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    SettingsScroll = new QScrollArea(this);
    SettingsScroll->setObjectName(QStringLiteral("SettingsScroll"));
    SettingsScroll->setFrameShape(QFrame::NoFrame);
    page->addWidget(SettingsScroll);
    SettingsContent = new QWidget(SettingsScroll);
    BuildColumn(SettingsContent);
    SettingsScroll->setWidget(SettingsContent);
    // The save button stays in sight below the scrolled controls, however
    // small the screen.
    SettingsButtonBar = new QWidget(this);
    SettingsButtonBar->setObjectName(QStringLiteral("SettingsButtonBar"));
    page->addWidget(SettingsButtonBar);
    SaveSettingsButton = new QPushButton(QStringLiteral("Сохранить настройки"), SettingsButtonBar);
    SaveSettingsButton->setObjectName(QStringLiteral("SaveSettingsButton"));
    SaveSettingsButton->setAutoDefault(false);
    Density.Place(SaveSettingsButton, ColumnLeft, ButtonBarHeight - 34, 170, 26);
    connect(SaveSettingsButton, &QPushButton::clicked, this, CommandOf(Dialogs, this, &TSettingsPage::SaveSettings));
    UpdateLayout();

    ShowTargetFirmware(Card.TargetFirmware());
    // Before any card the controls keep their first items, as they always
    // have; after a load they show what was loaded.
    if (Card.Loaded()) {
        ShowCard();
    } else {
        UpdateMultizoneState();
        SettleWithCard();
    }
}

void TSettingsPage::BuildColumn(QWidget* content)
{
    TControlColumn column(Density, content, ColumnLeft, ColumnTop);
    for (const TSettingsRow& row : SettingsRows()) {
        if (IsCheckRow(row))
            continue;
        QWidget* control = nullptr;
        if (row.Field->Kind == TSettingsFieldKind::Ip) {
            control = column.AddEdit(row.Caption, row.Width);
        } else {
            const TSettingsRange& range = *row.Field->Range;
            control = column.AddList(row.Caption, row.Items.isEmpty() ? NumberItems(range.Min, range.Max) : row.Items,
                                     row.Width);
        }
        control->setObjectName(row.ComponentName);
        Bind(*row.Field, control, !row.Items.isEmpty());
    }

    const TSettingsRow& speed = SpeedRow();
    auto* speedLabel = new QLabel(speed.Caption, content);
    Density.Place(speedLabel, ColumnLeft, column.Top() + 4, speedLabel->sizeHint().width(), 16);
    auto* speedCombo = new QComboBox(content);
    speedCombo->addItems(speed.Items);
    speedLabel->setBuddy(speedCombo);
    Density.Place(speedCombo, ListLeft, column.Top(), speed.Width, 22);
    column.SetTop(column.Top() + 34);

    for (const TSettingsRow& row : SettingsRows()) {
        if (!IsCheckRow(row))
            continue;
        QCheckBox* check = column.AddCheck(row.Caption, row.Width);
        check->setObjectName(row.ComponentName);
        Bind(*row.Field, check, false);
    }
    // Bound after the check boxes, so that the page shows the fields in the
    // order of the settings image, where the speed follows the flags.
    Bind(*speed.Field, speedCombo, true);

    MzPanel = new TMultizonePanel(Density, content);
    Density.Place(MzPanel, MultizonePlace.x(), MultizonePlace.y(), MultizonePlace.width(), MultizonePlace.height());
    connect(MzPanel, &TMultizonePanel::Edited, this, &TSettingsPage::ControlChanged);

    ContentSize = QSize(MultizonePlace.right() + 1 + MarginAfterContent,
                        std::max(column.Top(), MultizonePlace.bottom() + 1) + MarginAfterContent);

    EdAmpRelay = qobject_cast<QComboBox*>(ControlOf(SettingsField::AmpRelay));
    connect(EdAmpRelay, &QComboBox::currentIndexChanged, this, [this] {
        if (!MzPanel->IsLoading())
            UpdateMultizoneState();
    });
    CbExternalRelays = qobject_cast<QCheckBox*>(ControlOf(SettingsField::ExternalRelays));
    connect(CbExternalRelays, &QCheckBox::toggled, this, [this] {
        if (!LoadingSettings)
            ExternalRelaysToggled();
    });
}

void TSettingsPage::Bind(const TSettingsField& field, QWidget* control, bool byItemIndex)
{
    Controls.push_back({&field, control, byItemIndex});
    auto changed = [this, control] { ControlChanged(control); };
    if (auto* box = qobject_cast<QComboBox*>(control))
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        connect(check, &QCheckBox::toggled, this, changed);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, changed);
}

const TSettingsPage::TBoundControl* TSettingsPage::BoundControlOf(const TSettingsField& field) const
{
    for (const TBoundControl& bound : Controls)
        if (bound.Field == &field)
            return &bound;
    return nullptr;
}

QWidget* TSettingsPage::ControlOf(const TSettingsField& field) const
{
    const TBoundControl* bound = BoundControlOf(field);
    return bound ? bound->Control : nullptr;
}

void TSettingsPage::UpdateLayout()
{
    if (!HasControls())
        return;
    SettingsContent->resize(Density.Scaled(ContentSize.width()), Density.Scaled(ContentSize.height()));
    SettingsButtonBar->setFixedHeight(Density.Scaled(ButtonBarHeight));
    // A caption longer than its check box in the desktop's font is not cut;
    // the multizone panel begins far enough to the right.
    for (const TSettingsRow& row : SettingsRows())
        if (IsCheckRow(row)) {
            QWidget* check = ControlOf(*row.Field);
            check->resize(std::max(Density.Scaled(row.Width), check->sizeHint().width()), check->height());
        }
}

TSettingsState TSettingsPage::State() const
{
    return {ReadControlValues(*SettingsContent), MzPanel->State()};
}

void TSettingsPage::ControlChanged(QWidget* control)
{
    if (LoadingSettings)
        return;
    TSettingsState state = State();
    if (state == SettledState)
        return;
    EditHistory.push(new TSettingsEdit(*this, *control, SettledState, state, Card.SaveCount()));
    SettledState = std::move(state);
    emit ContentChanged();
}

void TSettingsPage::SettleWithCard()
{
    CardState = State();
    SettledState = CardState;
}

void TSettingsPage::ShowEditedState(const TSettingsState& state, QWidget& control)
{
    {
        TFlagScope loading(LoadingSettings);
        ShowControlValues(*SettingsContent, state.Column);
        MzPanel->ShowState(state.Multizone);
    }
    SettledState = state;
    ExternalRelaysToggled();
    SettingsScroll->ensureWidgetVisible(&control);
    control.setFocus();
    emit ContentChanged();
}

bool TSettingsPage::IsSettingsDirty() const
{
    // Undone back to what the card holds, the controls are no change.
    return HasControls() && State() != CardState;
}

bool TSettingsPage::HasUnsavedChanges() const
{
    return IsSettingsDirty() || Card.Unsaved(CardFile::SettingsFile);
}

QStringList TSettingsPage::UnsavedParts() const
{
    return HasUnsavedChanges() ? QStringList{QStringLiteral("настройки")} : QStringList();
}

void TSettingsPage::ShowTargetFirmware(TKv3FirmwareFormat target)
{
    if (!HasControls())
        return;
    // The legacy layout has no room for the internet, RS-485 and NTP
    // settings; their values stay in the image either way.
    const bool current = target == TKv3FirmwareFormat::ffSeptember2026;
    for (const TBoundControl& bound : Controls)
        if (!LegacyLayoutHolds(*bound.Field))
            bound.Control->setEnabled(current);
}

bool TSettingsPage::UsesExternalRelays() const
{
    if (!HasControls())
        return Card.UsesExternalRelays();
    return CbExternalRelays->isChecked();
}

int TSettingsPage::RelayCount() const
{
    return RelayCountFor(UsesExternalRelays());
}

int TSettingsPage::AmpRelayIndex() const
{
    return Clamp(EdAmpRelay->currentIndex() - 1, SettingsRange::AmpRelay.Min, SettingsRange::AmpRelay.Max);
}

void TSettingsPage::UpdateMultizoneState()
{
    MzPanel->SetRelayRoles(RelayCount(), AmpRelayIndex());
}

void TSettingsPage::ExternalRelaysToggled()
{
    UpdateMultizoneState();
    emit ExternalRelaysChanged(UsesExternalRelays());
}

void TSettingsPage::ShowCard()
{
    // Controls not made yet show the card when they are; the schedule
    // page's relay count follows the card now.
    if (!HasControls()) {
        emit ExternalRelaysChanged(UsesExternalRelays());
        return;
    }
    const TBytes& image = Card.SettingsData();
    {
        TFlagScope loading(LoadingSettings);
        for (const TBoundControl& bound : Controls) {
            const TSettingsField& field = *bound.Field;
            switch (field.Kind) {
            case TSettingsFieldKind::Range:
                ShowListValue(static_cast<QComboBox*>(bound.Control), *field.Range,
                              ReadRangeField(image, *field.Range));
                break;
            case TSettingsFieldKind::Ip:
                static_cast<QLineEdit*>(bound.Control)->setText(IpToText(ReadIp(image, field.Offset)));
                break;
            default:
                static_cast<QCheckBox*>(bound.Control)->setChecked(ReadFlag(image, field.Offset));
                break;
            }
        }
        MzPanel->ShowMultizone(image);
    }
    SettleWithCard();
    ExternalRelaysToggled();
    emit ContentChanged();
}

void TSettingsPage::CollectIntoCard()
{
    // Controls never made hold nothing the card does not.
    if (!HasControls())
        return;
    // Into a copy: a refused NTP address leaves the card's image as it was.
    // The save-time stamp is the save's to write.
    TBytes image = Card.SettingsData();
    for (const TSettingsField* field : SettingsFields()) {
        const TBoundControl* bound = BoundControlOf(*field);
        if (!bound) {
            if (field->Kind == TSettingsFieldKind::ExternalRelaysCopy)
                WriteFlag(image, field->Offset, CbExternalRelays->isChecked());
            else if (field == &SettingsField::MzEnabled)  // the panel's block begins here
                MzPanel->CollectMultizone(image);
            continue;
        }
        switch (field->Kind) {
        case TSettingsFieldKind::Range: {
            const auto* box = static_cast<const QComboBox*>(bound->Control);
            // A list of its own items counts from the range's low end, so the
            // amplifier relay is AmpRelayIndex and no selection is the lowest.
            const std::int32_t value = bound->ByItemIndex ? box->currentIndex() + field->Range->Min
                                                          : ListValue(box, *field->Range);
            WriteRangeField(image, *field->Range, value);
            break;
        }
        case TSettingsFieldKind::Ip:
            WriteNtpText(image, *field, static_cast<const QLineEdit*>(bound->Control)->text());
            break;
        default:
            WriteFlag(image, field->Offset, static_cast<const QCheckBox*>(bound->Control)->isChecked());
            break;
        }
    }
    Card.SetSettingsData(image);
    // Collected, the multizone panel keeps the order shown under its length.
    SettleWithCard();
    emit ContentChanged();
}

void TSettingsPage::SaveSettings()
{
    Card.RequireLoaded();
    CollectIntoCard();
    if (Card.SaveSettings()) {
        SetStatus(QStringLiteral("Сохранено: ") + Card.SettingsFilePath());
    }
    emit ContentChanged();
}
