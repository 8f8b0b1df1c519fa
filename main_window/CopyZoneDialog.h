#pragma once

// The dialog of "Копировать зону…": which other zones of the shown day
// receive a copy of the shown zone's rows. The source zone is shown but
// cannot be chosen.

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;

class TCopyZoneDialog : public QDialog
{
    Q_OBJECT

public:
    // dayCaption names the day; scaled converts 96-DPI lengths.
    TCopyZoneDialog(QWidget* parent, const QString& dayCaption, int sourceZone, const std::function<int(int)>& scaled);

    // The checked zones other than the source, ascending.
    std::vector<int> ChosenZones() const;

    std::vector<QCheckBox*> ZoneBoxes;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    int SourceZone;
};
