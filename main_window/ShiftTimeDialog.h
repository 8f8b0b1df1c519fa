#pragma once

// The dialog of "Сдвинуть время…": by how many minutes (negative: earlier)
// and which rows: those selected, the whole zone, or the whole day with all
// four zones. OK asks the page whether the shift can be made; a refusal is
// shown by the page, and the dialog stays open with what the user chose, so
// that another number or scope is one change away.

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
    // Makes the shift, or shows why not and returns false.
    using TApply = std::function<bool(int minutes, TScope scope)>;

    // selectedRows is how many rows the grid has selected; with none, the
    // zone is proposed. The dialog lays itself out from its texts, so no
    // caption is ever cut off.
    TShiftTimeDialog(QWidget* parent, int selectedRows, TApply apply);

    int Minutes() const;
    TScope Scope() const;

    QSpinBox* MinutesBox = nullptr;
    QRadioButton* SelectedRowsButton = nullptr;
    QRadioButton* ZoneButton = nullptr;
    QRadioButton* DayButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void TryApply();

    TApply Apply;
};
