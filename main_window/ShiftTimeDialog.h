#pragma once

// The dialog of "Сдвинуть время…": by how many minutes (negative: earlier)
// and which rows: those selected, the whole zone, or the whole day with all
// four zones.

#include <QDialog>
#include <functional>

class QPushButton;
class QRadioButton;
class QSpinBox;

class TShiftTimeDialog : public QDialog
{
    Q_OBJECT

public:
    enum class TScope { SelectedRows, Zone, Day };

    // selectedRows is how many rows the grid has selected; with none, the
    // zone is proposed. scaled converts 96-DPI lengths.
    TShiftTimeDialog(QWidget* parent, int selectedRows, const std::function<int(int)>& scaled);

    int Minutes() const;
    TScope Scope() const;

    QSpinBox* MinutesBox = nullptr;
    QRadioButton* SelectedRowsButton = nullptr;
    QRadioButton* ZoneButton = nullptr;
    QRadioButton* DayButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
