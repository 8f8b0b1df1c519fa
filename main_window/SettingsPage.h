#pragma once

// The page "Настройки": the device settings of the card's settings image as
// a column of labelled lists, two address fields, a speed list and check
// boxes, the multizone panel beside them, and "Сохранить настройки", which
// writes STNG.BIN alone. The controls are built from one table of rows, each
// bound to a named field of the image; ShowCard and CollectIntoCard move the
// values by the field's own read and write rules. The controls are made when
// the page is first shown or needed.

#include "device_files/DayFile.h"
#include "device_files/SettingsFields.h"

#include "CardPage.h"
#include "SettingsEdit.h"
#include "ui_support/DeferredControls.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QUndoStack;
class TKv3Card;
class TLayoutDensity;
class TMultizonePanel;
class TUserDialogs;

class TSettingsPage : public QWidget, public TCardPage, public TDeferredControls
{
    Q_OBJECT

public:
    TSettingsPage(TKv3Card& card, TUserDialogs& dialogs, TLayoutDensity& density, QUndoStack& editHistory,
                  QWidget* parent = nullptr);

    // The card's settings image into every control (an image of another
    // length is shown as converted to the 9864-byte form); then the
    // external relays are announced again.
    void ShowCard() override;
    // The controls into the card's settings image (a new one when none was
    // read), field by field in the order of the image. A bad NTP address
    // refuses and leaves the card's image as it was.
    void CollectIntoCard() override;
    bool HasUnsavedChanges() const override;
    QStringList UnsavedParts() const override;
    // The scrolled area is as large as the controls at the current density,
    // and each check box as wide as its caption needs.
    void UpdateLayout() override;

    // "Сохранить настройки": collects and writes STNG.BIN in the target
    // layout.
    void SaveSettings();

    bool UsesExternalRelays() const;
    // The controls differ from what the settings were last shown or
    // collected as.
    bool IsSettingsDirty() const;

    // What the controls hold, as an edit on the undo stack keeps it.
    TSettingsState State() const;
    // The controls of an edit (undone or redone) as they were, with the
    // control it changed in sight and focused.
    void ShowEditedState(const TSettingsState& state, QWidget& control);

signals:
    void StatusChanged(const QString& text);
    // "Внешние реле включены" was switched or shown anew: five relays or one.
    void ExternalRelaysChanged(bool on);
    void ContentChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A control and the field of the image it shows. A list shows either the
    // integers of the field's range, read back from the item's text, or
    // items of its own, where the item index counts from the range's low end.
    struct TBoundControl
    {
        const Kv3Binary::TSettingsField* Field;
        QWidget* Control;
        bool ByItemIndex;
    };

    void BuildControls() override;
    void BuildColumn(QWidget* content);
    void Bind(const Kv3Binary::TSettingsField& field, QWidget* control, bool byItemIndex);
    QWidget* ControlOf(const Kv3Binary::TSettingsField& field) const;
    const TBoundControl* BoundControlOf(const Kv3Binary::TSettingsField& field) const;
    void ShowTargetFirmware(TKv3FirmwareFormat target);
    // The user changed control: one edit onto the undo stack.
    void ControlChanged(QWidget* control);
    // What the controls now hold is what the card's image holds.
    void SettleWithCard();
    // Five relays with external relays, otherwise relay 1 only.
    int RelayCount() const;
    // The relay that drives the amplifier, 0..4, or -1 for none.
    int AmpRelayIndex() const;
    void UpdateMultizoneState();
    void ExternalRelaysToggled();
    void SetStatus(const QString& text) { emit StatusChanged(text); }

    TKv3Card& Card;
    TUserDialogs& Dialogs;
    TLayoutDensity& Density;
    QUndoStack& EditHistory;

    QScrollArea* SettingsScroll = nullptr;
    QWidget* SettingsContent = nullptr;
    QWidget* SettingsButtonBar = nullptr;
    // The scrolled area's size at 96 DPI.
    QSize ContentSize;
    std::vector<TBoundControl> Controls;
    QComboBox* EdAmpRelay = nullptr;
    QCheckBox* CbExternalRelays = nullptr;
    QPushButton* SaveSettingsButton = nullptr;
    TMultizonePanel* MzPanel = nullptr;

    bool LoadingSettings = false;
    // The controls as the card's image holds them, and as they were after
    // the last edit on the undo stack.
    TSettingsState CardState;
    TSettingsState SettledState;
};
