#pragma once

// The relay editor at the bottom of the schedule page's side column: one
// line per relay with its action and, for an impulse, its length. It only
// shows and reads relay settings; the schedule page moves them between the
// editor and the grid row.

#include "device_files/ScheduleZone.h"

#include <QGroupBox>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLayoutDensity;

using TRowRelays = std::array<TRelaySetting, RelaysPerJob>;

class TRelayEditor : public QGroupBox
{
    Q_OBJECT

public:
    TRelayEditor(TLayoutDensity& density, QWidget* parent);

    // Shows the relays of a row; a seconds box keeps its text unless the
    // relay is an impulse (an empty box shows 1).
    void ShowRelays(const TRowRelays& relays);
    // The relays the boxes choose for the first relayCount relays, the rest
    // none. An impulse length that is not an integer counts as 1 and is
    // clamped to 0 ... MaxImpulseSeconds; the box then shows what is stored.
    TRowRelays ChosenRelays(int relayCount);
    // Only the lines of existing relays are shown, and the panel is sized
    // for them.
    void SetRelayCount(int relayCount);
    void UpdateLayout(int relayCount);

signals:
    void ApplyClicked();
    void ClearClicked();

public:
    // Fills box with the actions a relay can take, each item's data its
    // action code; the lesson template offers the same choice.
    static void FillActionBox(QComboBox* box);
    // The action code box chooses; none without a choice.
    static std::int32_t ChosenAction(const QComboBox* box);

private:
    void ActionChange(QObject* sender);

    TLayoutDensity& Density;
    std::array<QLabel*, RelaysPerJob> RelayEditorLabels{};
    std::array<QComboBox*, RelaysPerJob> RelayEditorActions{};
    std::array<QLineEdit*, RelaysPerJob> RelayEditorSeconds{};
    QPushButton* ApplyRelayEditorButton = nullptr;
    QPushButton* ClearRelayEditorButton = nullptr;
};
