/*
 * The relay editor for one schedule row: a group box with a row per relay (label, action box,
 * seconds field) and apply and clear buttons, placed through the density's scaled geometry.
 * ShowRelays fills the boxes from a row's settings, and ChosenRelays reads them back with the
 * impulse seconds clamped. SetRelayCount hides the relay rows past the count, and UpdateLayout
 * then moves the buttons under the last shown row. A seconds field is enabled only while its
 * action is the impulse.
 */
#include "RelayEditor.h"

#include "LayoutDensity.h"

#include "device_files/ValueText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

TRelayEditor::TRelayEditor(TLayoutDensity& density, QWidget* parent)
    : QGroupBox(QStringLiteral("Управление реле выбранной строки"), parent), Density(density)
{
    resize(340, 250);
    Density.Place(new QLabel(QStringLiteral("Реле"), this), 14, 24, 40, 16);
    Density.Place(new QLabel(QStringLiteral("Действие"), this), 58, 24, 120, 16);
    Density.Place(new QLabel(QStringLiteral("Сек"), this), 214, 24, 40, 16);
    for (int i = 0; i < RelaysPerJob; ++i) {
        RelayEditorLabels[i] = new QLabel(QStringLiteral("Реле %1").arg(i + 1), this);
        Density.Place(RelayEditorLabels[i], 16, 48 + 30 * i, 40, 16);
        QComboBox* box = new QComboBox(this);
        RelayEditorActions[i] = box;
        FillActionBox(box);
        Density.Place(box, 58, 44 + 30 * i, 142, 22);
        // The box is captured so that ActionChange can find its row's seconds field.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { ActionChange(box); });
        RelayEditorSeconds[i] = new QLineEdit(QStringLiteral("1"), this);
        // Disabled because every box starts at index 0, "нет", which takes no seconds.
        RelayEditorSeconds[i]->setEnabled(false);
        Density.Place(RelayEditorSeconds[i], 214, 44 + 30 * i, 54, 22);
    }
    ApplyRelayEditorButton = new QPushButton(QStringLiteral("Применить все реле"), this);
    ApplyRelayEditorButton->setObjectName(QStringLiteral("ApplyRelayEditorButton"));
    Density.Place(ApplyRelayEditorButton, 14, 202, 142, 26);
    ClearRelayEditorButton = new QPushButton(QStringLiteral("Очистить реле"), this);
    Density.Place(ClearRelayEditorButton, 164, 202, 126, 26);
    for (QPushButton* button : {ApplyRelayEditorButton, ClearRelayEditorButton})
        button->setAutoDefault(false);
    connect(ApplyRelayEditorButton, &QPushButton::clicked, this, &TRelayEditor::ApplyClicked);
    connect(ClearRelayEditorButton, &QPushButton::clicked, this, &TRelayEditor::ClearClicked);
}

void TRelayEditor::FillActionBox(QComboBox* box)
{
    box->clear();
    // Each item's data is the action code kept in a relay setting. Only ImpulseAction uses the
    // seconds.
    const std::pair<const char16_t*, std::int32_t> actions[] = {
        {u"нет", 0},       {u"переключить", 1}, {u"включить", 2},
        {u"нажатие", 3},   {u"выключить", 4},   {u"импульс", ImpulseAction},
    };
    for (const auto& [text, action] : actions)
        box->addItem(QString::fromUtf16(text), action);
    box->setCurrentIndex(0);
}

std::int32_t TRelayEditor::ChosenAction(const QComboBox* box)
{
    // With no current item, the empty data gives 0.
    return box->currentData().toInt();
}

void TRelayEditor::ActionChange(QObject* sender)
{
    for (int i = 0; i < RelaysPerJob; ++i)
        if (RelayEditorActions[i] == sender)
            RelayEditorSeconds[i]->setEnabled(ChosenAction(RelayEditorActions[i]) == ImpulseAction);
}

void TRelayEditor::ShowRelays(const TRowRelays& relays)
{
    for (int i = 0; i < RelaysPerJob; ++i) {
        const TRelaySetting& relay = relays[i];
        // An action the boxes do not offer shows as none.
        RelayEditorActions[i]->setCurrentIndex(std::max(RelayEditorActions[i]->findData(relay.Action), 0));
        const bool impulse = ChosenAction(RelayEditorActions[i]) == ImpulseAction;
        if (impulse)
            RelayEditorSeconds[i]->setText(QString::number(Kv3Binary::Clamp(relay.Seconds, 0, MaxImpulseSeconds)));
        else if (Kv3Binary::TrimText(RelayEditorSeconds[i]->text()).isEmpty())
            RelayEditorSeconds[i]->setText(QStringLiteral("1"));
        RelayEditorSeconds[i]->setEnabled(impulse);
    }
}

TRowRelays TRelayEditor::ChosenRelays(int relayCount)
{
    // Relays at or past relayCount stay value-initialized, with action 0, which the boxes show as
    // "нет".
    TRowRelays relays{};
    for (int i = 0; i < relayCount && i < RelaysPerJob; ++i) {
        relays[i].Action = ChosenAction(RelayEditorActions[i]);
        if (relays[i].Action == ImpulseAction) {
            std::int32_t seconds = 1;
            // Text that does not parse becomes 1, and "-5" clamps to 0. The result is written
            // back, so the field shows what is stored.
            if (!Kv3Binary::TryStrToInt(Kv3Binary::TrimText(RelayEditorSeconds[i]->text()), seconds))
                seconds = 1;
            relays[i].Seconds = Kv3Binary::Clamp(seconds, 0, MaxImpulseSeconds);
            RelayEditorSeconds[i]->setText(QString::number(relays[i].Seconds));
        }
    }
    return relays;
}

void TRelayEditor::SetRelayCount(int relayCount)
{
    for (int i = 0; i < RelaysPerJob; ++i) {
        RelayEditorLabels[i]->setVisible(i < relayCount);
        RelayEditorActions[i]->setVisible(i < relayCount);
        RelayEditorSeconds[i]->setVisible(i < relayCount);
    }
}

void TRelayEditor::UpdateLayout(int relayCount)
{
    // The top and height follow the shown relays. For 4 relays the buttons go to 30*4+52 = 172 and
    // the box to 220, both before scaling.
    const int buttonTop = Density.Scaled(30 * relayCount + 52);
    ApplyRelayEditorButton->move(ApplyRelayEditorButton->x(), buttonTop);
    ClearRelayEditorButton->move(ClearRelayEditorButton->x(), buttonTop);
    resize(width(), Density.Scaled(30 * relayCount + 100));
}
