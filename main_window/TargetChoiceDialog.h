#pragma once

// The dialog that chooses where a copy goes (the days of "Повторить на
// остальные дни", the zones of "Копировать зону…"): a check box for each
// target, the source shown but not choosable, and "ОК" and "Отмена" below.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;

class TTargetChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    struct TChoice
    {
        QString Title;
        QString Caption;
        // A box's text, and its object name: BoxName followed by its index.
        QStringList Targets;
        QString BoxName;
        int Source = 0;
        // Follows the source's text: " (исходный)".
        QString SourceMark;
        bool CheckedAtFirst = false;
    };

    // scaled converts 96-DPI lengths.
    TTargetChoiceDialog(QWidget* parent, const TChoice& choice, const std::function<int(int)>& scaled);

    // The checked targets other than the source, ascending.
    std::vector<int> Chosen() const;

    std::vector<QCheckBox*> Boxes;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    int Source;
};
