#include "ShiftTimeDialog.h"

#include "card/ScheduleTools.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

TShiftTimeDialog::TShiftTimeDialog(QWidget* parent, int selectedRows, const std::function<int(int)>& scaled)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Сдвинуть время"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(scaled(360), scaled(200));
    auto place = [&scaled](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
    };

    auto* label = new QLabel(QStringLiteral("Сдвиг, минут (меньше нуля — раньше):"), this);
    place(label, 14, 16, 240, 20);
    MinutesBox = new QSpinBox(this);
    MinutesBox->setObjectName(QStringLiteral("MinutesBox"));
    MinutesBox->setRange(-ScheduleTools::MaxSpanMinutes, ScheduleTools::MaxSpanMinutes);
    MinutesBox->setValue(5);
    label->setBuddy(MinutesBox);
    place(MinutesBox, 260, 14, 86, 24);

    SelectedRowsButton =
        new QRadioButton(QStringLiteral("Выбранные строки (%1)").arg(selectedRows), this);
    SelectedRowsButton->setObjectName(QStringLiteral("SelectedRowsButton"));
    SelectedRowsButton->setEnabled(selectedRows > 0);
    place(SelectedRowsButton, 18, 52, 320, 22);
    ZoneButton = new QRadioButton(QStringLiteral("Вся зона"), this);
    ZoneButton->setObjectName(QStringLiteral("ZoneButton"));
    place(ZoneButton, 18, 78, 320, 22);
    DayButton = new QRadioButton(QStringLiteral("Весь день (все четыре зоны)"), this);
    DayButton->setObjectName(QStringLiteral("DayButton"));
    place(DayButton, 18, 104, 320, 22);
    (selectedRows > 1 ? SelectedRowsButton : ZoneButton)->setChecked(true);

    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setDefault(true);
    place(OkButton, 170, 162, 80, 26);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setAutoDefault(false);
    place(CancelButton, 262, 162, 80, 26);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

int TShiftTimeDialog::Minutes() const
{
    return MinutesBox->value();
}

TShiftTimeDialog::TScope TShiftTimeDialog::Scope() const
{
    if (SelectedRowsButton->isChecked())
        return TScope::SelectedRows;
    return DayButton->isChecked() ? TScope::Day : TScope::Zone;
}
