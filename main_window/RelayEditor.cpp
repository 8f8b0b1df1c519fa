// The relay editor at the bottom of the schedule page's side column: it
// follows the selected grid row and writes all relay cells of that row at
// once. With external relays off the controller has relay 1 only.

#include "MainForm.h"
#include "ScheduleTimeGrid.h"
#include "UserDialogs.h"

#include "device_files/ValueText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The action code each item of an action box stands for.
constexpr std::int32_t ItemActions[] = {0, 1, 2, 3, 4, 6};
constexpr int ImpulseItem = 5;

int ItemOfAction(std::int32_t action)
{
    if (action >= 1 && action <= 4)
        return action;
    return action == 6 ? ImpulseItem : 0;
}

} // namespace

void TMainForm::BuildRelayEditor()
{
    RelayEditorPanel = new QGroupBox(QStringLiteral("Управление реле выбранной строки"), ScheduleSideContent);
    RelayEditorPanel->resize(340, 250);
    Place(new QLabel(QStringLiteral("Реле"), RelayEditorPanel), 14, 24, 40, 16);
    Place(new QLabel(QStringLiteral("Действие"), RelayEditorPanel), 58, 24, 120, 16);
    Place(new QLabel(QStringLiteral("Сек"), RelayEditorPanel), 214, 24, 40, 16);
    for (int i = 0; i < RelayEditorLines; ++i) {
        RelayEditorLabels[i] = new QLabel(QStringLiteral("Реле %1").arg(i + 1), RelayEditorPanel);
        Place(RelayEditorLabels[i], 16, 48 + 30 * i, 40, 16);
        QComboBox* box = new QComboBox(RelayEditorPanel);
        RelayEditorActions[i] = box;
        FillActionItems(box);
        Place(box, 58, 44 + 30 * i, 142, 22);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { ActionChange(box); });
        RelayEditorSeconds[i] = new QLineEdit(QStringLiteral("1"), RelayEditorPanel);
        RelayEditorSeconds[i]->setEnabled(false);
        Place(RelayEditorSeconds[i], 214, 44 + 30 * i, 54, 22);
    }
    ApplyRelayEditorButton =
        MakeButton(RelayEditorPanel, QStringLiteral("Применить все реле"), &TMainForm::ApplyRelayEditor);
    ApplyRelayEditorButton->setObjectName(QStringLiteral("ApplyRelayEditorButton"));
    Place(ApplyRelayEditorButton, 14, 202, 142, 26);
    ClearRelayEditorButton =
        MakeButton(RelayEditorPanel, QStringLiteral("Очистить реле"), &TMainForm::ClearRelayEditor);
    Place(ClearRelayEditorButton, 164, 202, 126, 26);
}

void TMainForm::FillActionItems(QComboBox* box)
{
    box->clear();
    box->addItems({QStringLiteral("нет"), QStringLiteral("переключить"), QStringLiteral("включить"),
                   QStringLiteral("нажатие"), QStringLiteral("выключить"), QStringLiteral("импульс")});
    box->setCurrentIndex(0);
}

bool TMainForm::UsesExternalRelays() const
{
    return CbExternalRelays && CbExternalRelays->isChecked();
}

int TMainForm::RelayCount() const
{
    return UsesExternalRelays() ? RelaysPerJob : 1;
}

void TMainForm::ApplyRelayCount()
{
    const int relays = RelayCount();
    for (int i = 0; i < RelaysPerJob; ++i) {
        const int col = ScheduleColumn::FirstRelay + i;
        ScheduleGrid->horizontalHeaderItem(col)->setText(UsesExternalRelays() ? QStringLiteral("Реле %1").arg(i + 1)
                                                                              : QStringLiteral("Реле"));
        ScheduleGrid->setColumnHidden(col, i >= relays);
        if (i < relays)
            ScheduleGrid->setColumnWidth(col, Scaled(64));
        RelayEditorLabels[i]->setVisible(i < relays);
        RelayEditorActions[i]->setVisible(i < relays);
        RelayEditorSeconds[i]->setVisible(i < relays);
    }
    UpdateLayout();
    LoadRelayEditor(ScheduleGrid->CurrentRow());
}

void TMainForm::LoadRelayEditor(int row)
{
    if (!RelayEditorPanel || !ScheduleGrid)
        return;
    for (int i = 0; i < RelayEditorLines; ++i) {
        TRelaySetting relay;
        const int col = ScheduleColumn::FirstRelay + i;
        // A cell that does not parse shows as "нет"; the commit reports it.
        if (row > 0 && row < ScheduleGrid->RowCount() && col < ScheduleGrid->columnCount())
            Kv3Binary::TryParseRelay(ScheduleGrid->Cell(col, row), relay);
        const int item = ItemOfAction(relay.Action);
        RelayEditorActions[i]->setCurrentIndex(item);
        if (relay.Action == 6)
            RelayEditorSeconds[i]->setText(QString::number(Kv3Binary::Clamp(relay.Seconds, 0, 4095)));
        else if (Kv3Binary::TrimText(RelayEditorSeconds[i]->text()).isEmpty())
            RelayEditorSeconds[i]->setText(QStringLiteral("1"));
        RelayEditorSeconds[i]->setEnabled(item == ImpulseItem);
    }
}

void TMainForm::ActionChange(QObject* sender)
{
    for (int i = 0; i < RelayEditorLines; ++i)
        if (RelayEditorActions[i] == sender)
            RelayEditorSeconds[i]->setEnabled(RelayEditorActions[i]->currentIndex() == ImpulseItem);
}

int TMainForm::SelectedScheduleRow()
{
    const int row = ScheduleGrid->CurrentRow();
    if (row <= 0 || row >= ScheduleGrid->RowCount()
        || Kv3Binary::TrimText(ScheduleGrid->Cell(ScheduleColumn::Start, row)).isEmpty()) {
        Dialogs.Warning(this, QStringLiteral("Выберите строку расписания"));
        return 0;
    }
    return row;
}

void TMainForm::ApplyRelayEditor()
{
    const int row = SelectedScheduleRow();
    if (row == 0)
        return;
    const int relays = RelayCount();
    for (int i = 0; i < RelaysPerJob; ++i) {
        TRelaySetting relay;
        const int item = RelayEditorActions[i]->currentIndex();
        if (i < relays && item > 0) {
            relay.Action = ItemActions[item];
            if (item == ImpulseItem) {
                std::int32_t seconds = 1;
                if (!Kv3Binary::TryStrToInt(Kv3Binary::TrimText(RelayEditorSeconds[i]->text()), seconds))
                    seconds = 1;
                relay.Seconds = Kv3Binary::Clamp(seconds, 0, 4095);
                RelayEditorSeconds[i]->setText(QString::number(relay.Seconds));
            }
        }
        ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + i, row, Kv3Binary::RelayToText(relay));
    }
    ScheduleGridDirty = true;
    LoadRelayEditor(row);
    SetStatus(QStringLiteral("Реле применено к строке ") + QString::number(row));
}

void TMainForm::ClearRelayEditor()
{
    const int row = SelectedScheduleRow();
    if (row == 0)
        return;
    for (int i = 0; i < RelaysPerJob; ++i)
        ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + i, row, Kv3Binary::RelayToText({}));
    ScheduleGridDirty = true;
    LoadRelayEditor(ScheduleGrid->CurrentRow());
    SetStatus(QStringLiteral("Реле строки очищены: ") + QString::number(row));
}
