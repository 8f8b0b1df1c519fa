/*
 * Builds the shift-time dialog: a spin box for the minutes, three radio buttons for the scope, and
 * OK and Cancel, all placed by layouts. OK runs TryApply, which reads Minutes and Scope and passes
 * them to the Apply callback. The dialog closes only when the shift is zero or the callback
 * returns true; otherwise it stays open with the user's values.
 */
#include "ShiftTimeDialog.h"

#include "card/ScheduleTools.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TShiftTimeDialog::TShiftTimeDialog(QWidget* parent, int selectedRows, TApply apply)
    : QDialog(parent), Apply(std::move(apply))
{
    setWindowTitle(QStringLiteral("Сдвинуть время"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(QStringLiteral("Сдвиг, минут (меньше нуля — раньше):"), this);
    label->setObjectName(QStringLiteral("MinutesLabel"));
    MinutesBox = new QSpinBox(this);
    MinutesBox->setObjectName(QStringLiteral("MinutesBox"));
    // The range is symmetric, so a shift can go earlier or later by up to
    // ScheduleTools::MaxSpanMinutes.
    MinutesBox->setRange(-ScheduleTools::MaxSpanMinutes, ScheduleTools::MaxSpanMinutes);
    MinutesBox->setValue(5);
    label->setBuddy(MinutesBox);
    auto* minutesRow = new QHBoxLayout;
    minutesRow->addWidget(label);
    minutesRow->addWidget(MinutesBox);

    SelectedRowsButton = new QRadioButton(QStringLiteral("Выбранные строки (%1)").arg(selectedRows), this);
    SelectedRowsButton->setObjectName(QStringLiteral("SelectedRowsButton"));
    // With no rows selected the button cannot be chosen. The scope checked at first is "selected
    // rows" only for two or more rows: for 0 or 1 rows, selectedRows > 1 is false and the zone
    // button is checked.
    SelectedRowsButton->setEnabled(selectedRows > 0);
    ZoneButton = new QRadioButton(QStringLiteral("Вся зона"), this);
    ZoneButton->setObjectName(QStringLiteral("ZoneButton"));
    DayButton = new QRadioButton(QStringLiteral("Весь день (все четыре зоны)"), this);
    DayButton->setObjectName(QStringLiteral("DayButton"));
    (selectedRows > 1 ? SelectedRowsButton : ZoneButton)->setChecked(true);

    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    // Enter triggers OK and so TryApply. Cancel is kept from becoming the default button when it
    // has the focus.
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &TShiftTimeDialog::TryApply);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(minutesRow);
    column->addSpacing(label->fontMetrics().height() / 2);
    for (QRadioButton* button : {SelectedRowsButton, ZoneButton, DayButton})
        column->addWidget(button);
    column->addSpacing(label->fontMetrics().height());
    column->addLayout(buttons);
    // The dialog takes exactly its layout's size hint, so it grows with its captions and cannot be
    // resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

int TShiftTimeDialog::Minutes() const
{
    return MinutesBox->value();
}

TShiftTimeDialog::TScope TShiftTimeDialog::Scope() const
{
    // The selected-rows button is tested first. Any state in which neither it nor the day button
    // is checked gives Zone.
    if (SelectedRowsButton->isChecked())
        return TScope::SelectedRows;
    return DayButton->isChecked() ? TScope::Day : TScope::Zone;
}

void TShiftTimeDialog::TryApply()
{
    // A shift by nothing changes nothing and needs no check.
    if (Minutes() == 0 || Apply(Minutes(), Scope()))
        accept();
}
