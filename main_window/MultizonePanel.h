#pragma once

// The panel "Зональность" of the settings page: the zone queue (on or off,
// its length, the pause between zones, the order of the zones) and, for
// each relay, whether it works by the schedule or by zones. A separate
// order is kept for each queue length; the panel shows and edits the one of
// the chosen length. Which relays exist and which one drives the amplifier
// come from the settings column beside it.

#include "ControlValues.h"

#include "device_files/SettingsFields.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class TLayoutDensity;

class TMultizonePanel : public QWidget
{
    Q_OBJECT

    using TOrderRow = std::array<std::uint8_t, Kv3Binary::MzZones>;
    using TOrders = std::array<TOrderRow, Kv3Binary::MzZones>;

public:
    // What the user has set in the panel, with the order kept for every
    // queue length: an edit's state before and after it.
    struct TState
    {
        TControlValues Controls;
        TOrders Orders{};
        int DisplayedCount = 0;

        bool operator==(const TState&) const = default;
    };

    TMultizonePanel(TLayoutDensity& density, QWidget* parent);

    // The multizone block of a settings image into the controls.
    void ShowMultizone(const TBytes& image);
    // The controls into the multizone block; the relays not shown are
    // written as they were loaded or last edited.
    void CollectMultizone(TBytes& image);

    // relayCount relays exist (5 or 1), and relay ampRelay (0..4, -1 none)
    // drives the amplifier: it shows the role "Усилитель" and gets no zones.
    void SetRelayRoles(int relayCount, int ampRelay);
    void UpdateMultizoneState();
    // True while ShowMultizone fills the controls.
    bool IsLoading() const { return LoadingMultizoneControls; }

    TState State() const;
    // A state taken by State back into the controls, as no edit of the user's.
    void ShowState(const TState& state);

signals:
    // The user changed the value of control, once for each change.
    void Edited(QWidget* control);

private:
    void BuildControls();
    // MzOrders with the row shown taken from the order combos.
    TOrders CapturedOrders() const;
    void CaptureZoneOrder();
    void ZoneCountChanged();
    // The order combos show row MzDisplayedCount - 1 of MzOrders.
    void ShowZoneOrder();
    int ChosenZoneCount() const;
    void ControlChanged(QWidget* control);

    TLayoutDensity& Density;
    QCheckBox* CbMzEnabled = nullptr;
    QComboBox* EdMzCount = nullptr;
    QComboBox* EdMzDelay = nullptr;
    std::array<QComboBox*, Kv3Binary::MzZones> MzOrderCombos{};
    std::array<QLabel*, Kv3Binary::MzRelays> MzRelayLabels{};
    std::array<QComboBox*, Kv3Binary::MzRelays> MzRelayModes{};
    // Relay i and zone z at 4 * i + z.
    std::array<QCheckBox*, Kv3Binary::MzRelays * Kv3Binary::MzZones> MzRelayZones{};
    std::array<QLabel*, Kv3Binary::MzRelays> MzRelayRoles{};

    // A working copy of the image's order table: row k is the order for a
    // queue of k + 1 zones, byte p the zone at position p.
    TOrders MzOrders{};
    // The queue length whose order row the combos show; 0 before any show.
    int MzDisplayedCount = 0;
    bool LoadingMultizoneControls = false;
    int RelayCount = 1;
    int AmpRelay = -1;
};
