/*
 * Edits the multizone part of a settings image. ShowMultizone reads the image into the controls,
 * the user edits them, and CollectMultizone writes every field back. Each queue length has its own
 * zone order row in MzOrders, at row count - 1. The order combos show only the row of
 * MzDisplayedCount, so that row is captured from the combos before the length changes and before a
 * write. LoadingMultizoneControls is raised while code fills the controls, so that only the user's
 * changes emit Edited. SetRelayRoles decides which relay rows are shown and which relay is the
 * amplifier.
 */
#include "MultizonePanel.h"

#include "ControlColumn.h"
#include "LayoutDensity.h"

#include "ui_support/FlagScope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace Kv3Binary;

namespace {

constexpr int ByZonesItem = 1;  // of a relay's mode list; item 0 is "По расписанию"

// Top of a relay's row in unscaled units, below the header labels at 164: relay 0 starts at 188
// and relay 2 at 188 + 64 = 252.
int RelayRowTop(int relay)
{
    return 188 + 32 * relay;
}

} // namespace

TMultizonePanel::TMultizonePanel(TLayoutDensity& density, QWidget* parent) : QWidget(parent), Density(density)
{
    BuildControls();
    UpdateMultizoneState();
}

void TMultizonePanel::BuildControls()
{
    auto* title = new QLabel(QStringLiteral("Зональность"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    Density.Place(title, 0, 0, 160, 20);

    // The check and the lists stack in one column from y 28. The lists start at 60, below the
    // check.
    TControlColumn column(Density, this, 0, 28);
    CbMzEnabled = column.AddCheck(QStringLiteral("Включить зональность"));
    CbMzEnabled->setObjectName(QStringLiteral("MultizoneEnabledCheck"));
    column.SetTop(60);
    EdMzCount = column.AddList(QStringLiteral("Количество зон в очереди"), NumberItems(1, MzZones));
    EdMzCount->setObjectName(QStringLiteral("MultizoneCountCombo"));
    EdMzDelay = column.AddList(QStringLiteral("Пауза между зонами, сек"),
                               NumberItems(SettingsRange::MzDelay.Min, SettingsRange::MzDelay.Max));
    EdMzDelay->setObjectName(QStringLiteral("MultizoneDelayCombo"));

    Density.Place(new QLabel(QStringLiteral("Порядок зон"), this), 0, 124, 120, 20);
    QStringList zoneItems;
    for (int zone = 0; zone < MzZones; ++zone)
        zoneItems << QStringLiteral("Зона %1").arg(zone + 1);
    // One combo per queue position, placed 96 apart, so position 3 sits at 130 + 288 = 418. Each
    // first shows its own position's zone until an image is shown.
    for (int position = 0; position < MzZones; ++position) {
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("MultizoneOrder%1").arg(position + 1));
        box->addItems(zoneItems);
        box->setCurrentIndex(position);
        box->setToolTip(QStringLiteral("Позиция %1").arg(position + 1));
        Density.Place(box, 130 + 96 * position, 120, 90, 24);
        MzOrderCombos[position] = box;
    }

    Density.Place(new QLabel(QStringLiteral("Реле"), this), 0, 164, 45, 20);
    Density.Place(new QLabel(QStringLiteral("Режим"), this), 54, 164, 170, 20);
    for (int zone = 0; zone < MzZones; ++zone)
        Density.Place(new QLabel(zoneItems[zone], this), 244 + 70 * zone, 164, 62, 20);
    for (int relay = 0; relay < MzRelays; ++relay) {
        const int y = RelayRowTop(relay);
        MzRelayLabels[relay] = new QLabel(QStringLiteral("Реле %1").arg(relay + 1), this);
        Density.Place(MzRelayLabels[relay], 0, y + 4, 40, 20);
        QComboBox* mode = new QComboBox(this);
        mode->setObjectName(QStringLiteral("MultizoneRelayMode%1").arg(relay + 1));
        mode->addItems({QStringLiteral("По расписанию"), QStringLiteral("По зонам")});
        mode->setToolTip(QStringLiteral("Режим реле %1").arg(relay + 1));
        Density.Place(mode, 54, y, 174, 24);
        MzRelayModes[relay] = mode;
        for (int zone = 0; zone < MzZones; ++zone) {
            auto* check = new QCheckBox(this);
            check->setObjectName(QStringLiteral("MultizoneRelay%1Zone%2").arg(relay + 1).arg(zone + 1));
            check->setToolTip(QStringLiteral("Реле %1, зона %2").arg(relay + 1).arg(zone + 1));
            Density.Place(check, 258 + 70 * zone, y + 3, 20, 20);
            // Zone checks are kept flat, relay after relay: relay r, zone z is at MzZones * r + z.
            MzRelayZones[MzZones * relay + zone] = check;
            connect(check, &QCheckBox::toggled, this, [this, check] { ControlChanged(check); });
        }
        MzRelayRoles[relay] = new QLabel(QStringLiteral("Усилитель"), this);
        Density.Place(MzRelayRoles[relay], 540, y + 4, 110, 20);
        // The mode decides whether the relay's zone checks can be edited, so a change outside a
        // load refreshes the enabled state at once. During a load, the loader refreshes it once at
        // the end.
        connect(mode, &QComboBox::currentIndexChanged, this, [this, mode] {
            if (!LoadingMultizoneControls)
                UpdateMultizoneState();
            ControlChanged(mode);
        });
    }

    connect(CbMzEnabled, &QCheckBox::toggled, this, [this] {
        if (!LoadingMultizoneControls)
            UpdateMultizoneState();
        ControlChanged(CbMzEnabled);
    });
    // A change of the queue length also swaps the order row shown, so it has its own handler.
    connect(EdMzCount, &QComboBox::currentIndexChanged, this, &TMultizonePanel::ZoneCountChanged);
    connect(EdMzDelay, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(EdMzDelay); });
    for (QComboBox* box : MzOrderCombos)
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { ControlChanged(box); });
}

// Every control's change goes through here. Changes made while the panel fills its own controls
// are not reported.
void TMultizonePanel::ControlChanged(QWidget* control)
{
    if (!LoadingMultizoneControls)
        emit Edited(control);
}

// The orders are taken with the combos' current positions merged in, so a snapshot holds an order
// edit not yet captured into MzOrders.
TMultizonePanel::TState TMultizonePanel::State() const
{
    return {ReadControlValues(*this), CapturedOrders(), MzDisplayedCount};
}

void TMultizonePanel::ShowState(const TState& state)
{
    {
        // ShowControlValues sets the combos and checks, whose signals would otherwise report each
        // of them as an edit.
        TFlagScope loading(LoadingMultizoneControls);
        ShowControlValues(*this, state.Controls);
        MzOrders = state.Orders;
        MzDisplayedCount = state.DisplayedCount;
    }
    UpdateMultizoneState();
}

int TMultizonePanel::ChosenZoneCount() const
{
    return ListValue(EdMzCount, SettingsRange::MzCount);
}

void TMultizonePanel::ShowMultizone(const TBytes& image)
{
    {
        TFlagScope loading(LoadingMultizoneControls);
        CbMzEnabled->setChecked(ReadFlag(image, SettingsOffset::MzEnabled));
        ShowListValue(EdMzCount, SettingsRange::MzCount, ReadRangeField(image, SettingsRange::MzCount));
        ShowListValue(EdMzDelay, SettingsRange::MzDelay, ReadRangeField(image, SettingsRange::MzDelay));
        for (int row = 0; row < MzZones; ++row)
            for (int position = 0; position < MzZones; ++position)
                MzOrders[row][position] = ReadMzOrder(image, row, position);
        // The row shown is the one for the loaded queue length. Its combos are set within the
        // loading scope, so they report nothing.
        MzDisplayedCount = ChosenZoneCount();
        ShowZoneOrder();
        for (int relay = 0; relay < MzRelays; ++relay) {
            // Item 0 stands for a relay run by the schedule, the mode whose flag in the image is
            // true.
            MzRelayModes[relay]->setCurrentIndex(ReadMzRelayBySchedule(image, relay) ? 0 : ByZonesItem);
            for (int zone = 0; zone < MzZones; ++zone)
                MzRelayZones[MzZones * relay + zone]->setChecked(ReadMzRelayZone(image, relay, zone));
        }
    }
    UpdateMultizoneState();
}

void TMultizonePanel::ShowZoneOrder()
{
    // All four combos show the row, positions beyond the queue length too:
    // they keep what the image holds there.
    const TOrderRow& order = MzOrders[MzDisplayedCount - 1];
    for (int position = 0; position < MzZones; ++position)
        MzOrderCombos[position]->setCurrentIndex(Clamp(order[position], 0, MzZones - 1));
}

TMultizonePanel::TOrders TMultizonePanel::CapturedOrders() const
{
    TOrders orders = MzOrders;
    // With no valid displayed length there is no row the combos stand for, and the stored orders
    // are returned as they are.
    if (MzDisplayedCount < 1 || MzDisplayedCount > MzZones)
        return orders;
    TOrderRow& order = orders[MzDisplayedCount - 1];
    // Only positions inside the queue are taken from the combos. For example, with length 2 only
    // positions 0 and 1 of row 1 change, and the rest of the row keeps what the image held.
    // Indices are clamped into the zone range.
    for (int position = 0; position < MzDisplayedCount; ++position)
        order[position] = static_cast<std::uint8_t>(Clamp(MzOrderCombos[position]->currentIndex(), 0, MzZones - 1));
    return orders;
}

void TMultizonePanel::CaptureZoneOrder()
{
    MzOrders = CapturedOrders();
}

void TMultizonePanel::ZoneCountChanged()
{
    if (LoadingMultizoneControls)
        return;
    // The order edited for the old length is kept under that length.
    CaptureZoneOrder();
    // From here the combos stand for the new length's row.
    MzDisplayedCount = ChosenZoneCount();
    {
        // The order shown for the new length is part of this one edit.
        TFlagScope loading(LoadingMultizoneControls);
        ShowZoneOrder();
    }
    UpdateMultizoneState();
    // One Edited covers the whole change, named after the count list and sent once the state shows
    // the new length.
    emit Edited(EdMzCount);
}

void TMultizonePanel::SetRelayRoles(int relayCount, int ampRelay)
{
    RelayCount = relayCount;
    AmpRelay = ampRelay;
    UpdateMultizoneState();
}

void TMultizonePanel::UpdateMultizoneState()
{
    const bool on = CbMzEnabled->isChecked();
    const int count = ChosenZoneCount();
    EdMzCount->setEnabled(on);
    EdMzDelay->setEnabled(on);
    // Order combos past the chosen length stay visible but disabled. For example, length 2 leaves
    // positions 2 and up greyed out.
    for (int position = 0; position < MzZones; ++position)
        MzOrderCombos[position]->setEnabled(on && position < count);
    for (int relay = 0; relay < MzRelays; ++relay) {
        // Relays beyond RelayCount are hidden, not removed, so their values stay in the controls
        // and are still written by CollectMultizone.
        const bool shown = relay < RelayCount;
        const bool amplifier = relay == AmpRelay;
        MzRelayLabels[relay]->setVisible(shown);
        MzRelayModes[relay]->setVisible(shown);
        MzRelayModes[relay]->setEnabled(on);
        MzRelayRoles[relay]->setVisible(shown && amplifier);
        const bool byZones = MzRelayModes[relay]->currentIndex() == ByZonesItem;
        for (int zone = 0; zone < MzZones; ++zone) {
            QCheckBox* check = MzRelayZones[MzZones * relay + zone];
            check->setVisible(shown);
            // A zone check is editable only when zoning is on, its relay works by zones and it is
            // not the amplifier relay.
            check->setEnabled(on && byZones && !amplifier);
        }
    }
}

void TMultizonePanel::CollectMultizone(TBytes& image)
{
    // The combos' order goes into its length's row first; without this, the latest order edits
    // would not be written.
    CaptureZoneOrder();
    WriteFlag(image, SettingsOffset::MzEnabled, CbMzEnabled->isChecked());
    WriteRangeField(image, SettingsRange::MzCount, ChosenZoneCount());
    WriteRangeField(image, SettingsRange::MzDelay, ListValue(EdMzDelay, SettingsRange::MzDelay));
    for (int row = 0; row < MzZones; ++row)
        for (int position = 0; position < MzZones; ++position)
            WriteMzOrder(image, row, position, MzOrders[row][position]);
    // Every relay, the hidden ones too: they keep what was loaded or edited
    // while they were shown.
    for (int relay = 0; relay < MzRelays; ++relay) {
        // Item 0 is "По расписанию". Any other item writes the relay as working by zones.
        WriteMzRelayBySchedule(image, relay, MzRelayModes[relay]->currentIndex() == 0);
        for (int zone = 0; zone < MzZones; ++zone)
            WriteMzRelayZone(image, relay, zone, MzRelayZones[MzZones * relay + zone]->isChecked());
    }
}
