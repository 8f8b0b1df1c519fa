#pragma once

// One change of a settings control on the undo stack: what the settings
// page's controls held before and after it. Further changes of the same
// control, one after another, join it, so typing an address or stepping
// through a list is one edit.

#include "MultizonePanel.h"
#include "PageEdit.h"

class TSettingsPage;

struct TSettingsState
{
    TControlValues Column;
    TMultizonePanel::TState Multizone;

    bool operator==(const TSettingsState&) const = default;
};

class TSettingsEdit : public TPageEdit
{
public:
    // saveCount is the card's at the edit: a change after a save never joins
    // one made before it.
    TSettingsEdit(TSettingsPage& page, QWidget& control, TSettingsState before, TSettingsState after, int saveCount);

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void ShowEdit(bool after) override;

private:
    TSettingsPage& Settings;
    QWidget& Control;
    TSettingsState Before;
    TSettingsState After;
    int SaveCount;
};
