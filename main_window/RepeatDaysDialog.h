#pragma once

// The dialog of "Повторить на остальные дни": which weekdays receive a copy
// of the selected day. The source day is shown but cannot be chosen.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;

class TRepeatDaysDialog : public QDialog
{
    Q_OBJECT

public:
    // dayCaptions holds the day box's texts; scaled converts 96-DPI lengths.
    TRepeatDaysDialog(QWidget* parent, const QStringList& dayCaptions, int sourceDay,
                      const std::function<int(int)>& scaled);

    // The checked weekdays other than the source, ascending.
    std::vector<int> ChosenDays() const;

    std::vector<QCheckBox*> DayBoxes;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    int SourceDay;
};
