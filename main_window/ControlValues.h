#pragma once

// What a user has set in the lists, check boxes and edit boxes directly on
// a panel, in the order the controls were made: the settings page's edits
// go onto the undo stack as these values before and after, a few hundred
// bytes each.

#include <QStringList>
#include <vector>

class QWidget;

struct TControlValues
{
    // A list's current item or a check box's state, one per such control.
    std::vector<int> Choices;
    // An edit box's text, one per edit box.
    QStringList Texts;

    bool operator==(const TControlValues&) const = default;
};

TControlValues ReadControlValues(const QWidget& panel);
// Puts values read from the same panel back; signals of the controls are
// sent as for any change.
void ShowControlValues(QWidget& panel, const TControlValues& values);
