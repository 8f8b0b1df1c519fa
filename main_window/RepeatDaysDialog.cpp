/*
 * Builds a fixed-size dialog of seven weekday check boxes and OK and Cancel buttons, each placed
 * at a 96-DPI position passed through scaled. Every day but the source starts checked, while the
 * source box is unchecked and disabled. ChosenDays reads the boxes once the dialog has closed.
 */
#include "RepeatDaysDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int WeekDays = 7;

} // namespace

TRepeatDaysDialog::TRepeatDaysDialog(QWidget* parent, const QStringList& dayCaptions, int sourceDay,
                                     const std::function<int(int)>& scaled)
    : QDialog(parent), SourceDay(sourceDay)
{
    setWindowTitle(QStringLiteral("Выбор дней недели"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(scaled(360), scaled(260));
    auto place = [&scaled](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
    };

    // QStringList::value gives an empty string for an index past the end of dayCaptions, so a
    // short caption list yields blank texts rather than a crash.
    place(new QLabel(QStringLiteral("Куда повторить расписание: ") + dayCaptions.value(sourceDay), this), 14, 14,
          330, 18);
    for (int day = 0; day < WeekDays; ++day) {
        const bool isSource = day == sourceDay;
        auto* box = new QCheckBox(dayCaptions.value(day) + (isSource ? QStringLiteral(" (исходный)") : QString()),
                                  this);
        box->setObjectName(QStringLiteral("DayBox%1").arg(day));
        box->setChecked(!isSource);
        box->setEnabled(!isSource);
        place(box, 18, 44 + 24 * day, 300, 20);
        // DayBoxes is filled in day order, so DayBoxes[day] is the box of that day, which
        // ChosenDays relies on.
        DayBoxes.push_back(box);
    }
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setDefault(true);
    place(OkButton, 170, 222, 80, 26);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    // Only OK is default, so Enter accepts the dialog.
    CancelButton->setAutoDefault(false);
    place(CancelButton, 262, 222, 80, 26);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<int> TRepeatDaysDialog::ChosenDays() const
{
    std::vector<int> days;
    for (int day = 0; day < WeekDays; ++day)
        if (day != SourceDay && DayBoxes[day]->isChecked())
            days.push_back(day);
    return days;
}
