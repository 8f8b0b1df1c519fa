#pragma once

// The building operations of the settings page and its multizone panel: a
// column of labelled drop-down lists, labelled edit boxes and check boxes,
// each placed at a running top position in 96-DPI pixels that advances by
// the height of its row.

#include "device_files/SettingsFields.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class TLayoutDensity;

class TControlColumn
{
public:
    TControlColumn(TLayoutDensity& density, QWidget* parent, int left, int top);

    int Top() const { return FTop; }
    void SetTop(int top) { FTop = top; }

    // A caption 210 wide with a list 220 to the right of it; the user can
    // only pick items. The first item is selected. Advances by 28.
    QComboBox* AddList(const QString& caption, const QStringList& items, int width = 80);
    // The same with an edit box. Advances by 28.
    QLineEdit* AddEdit(const QString& caption, int width);
    // A check box with its caption. Advances by 24.
    QCheckBox* AddCheck(const QString& caption, int width = 300);

private:
    // The caption of a list or edit box, with the control as its buddy.
    void AddLabelled(const QString& caption, QWidget* control, int width);

    TLayoutDensity& Density;
    QWidget* Parent;
    int Left;
    int FTop;
};

// The integers first..last in ascending order as decimal texts.
QStringList NumberItems(int first, int last);

// A list of the integers of a range: the item that shows value (clamped into
// the range) is selected, and the value read back is the selected item's
// number (the range's default without a selection), clamped.
void ShowListValue(QComboBox* box, const Kv3Binary::TSettingsRange& range, std::int32_t value);
std::int32_t ListValue(const QComboBox* box, const Kv3Binary::TSettingsRange& range);
