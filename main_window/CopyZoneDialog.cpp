/*
 * Builds a fixed-size dialog with one check box per zone, placed at 96-DPI coordinates through the
 * caller's scaling function, and reads the checked zones back after the dialog closes. The source
 * zone's box is disabled and also skipped when reading, so it is never reported even if it is
 * checked from code.
 */
#include "CopyZoneDialog.h"

#include "device_files/DaySchedule.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TCopyZoneDialog::TCopyZoneDialog(QWidget* parent, const QString& dayCaption, int sourceZone,
                                 const std::function<int(int)>& scaled)
    : QDialog(parent), SourceZone(sourceZone)
{
    setWindowTitle(QStringLiteral("Выбор зон"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(scaled(360), scaled(190));
    auto place = [&scaled](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
    };

    // Zones are shown numbered from 1 while indices start at 0, so a sourceZone of 2 reads as
    // "зона 3".
    place(new QLabel(QStringLiteral("Куда скопировать зону %1 (%2):").arg(sourceZone + 1).arg(dayCaption), this), 14,
          14, 330, 18);
    for (int zone = 0; zone < Kv3Binary::ZoneCount; ++zone) {
        const bool isSource = zone == sourceZone;
        auto* box = new QCheckBox(QStringLiteral("Зона %1").arg(zone + 1)
                                      + (isSource ? QStringLiteral(" (исходная)") : QString()),
                                  this);
        box->setObjectName(QStringLiteral("ZoneBox%1").arg(zone));
        box->setEnabled(!isSource);
        // Each box sits 24 below the previous one, starting at top 44; zone 3 lands at 44 + 72 =
        // 116.
        place(box, 18, 44 + 24 * zone, 300, 20);
        ZoneBoxes.push_back(box);
    }
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setDefault(true);
    place(OkButton, 170, 152, 80, 26);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    // Cancel is not auto-default, so Enter presses the default OK even while Cancel has focus.
    CancelButton->setAutoDefault(false);
    place(CancelButton, 262, 152, 80, 26);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<int> TCopyZoneDialog::ChosenZones() const
{
    std::vector<int> zones;
    for (int zone = 0; zone < Kv3Binary::ZoneCount; ++zone)
        if (zone != SourceZone && ZoneBoxes[zone]->isChecked())
            zones.push_back(zone);
    return zones;
}
