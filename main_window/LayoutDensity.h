#pragma once

// The window's layout density: every length of the pages is designed at 96
// pixels per inch and goes through Scaled. Qt already lays out in
// device-independent pixels and multiplies them by the screen's pixel ratio,
// so LayoutPPI stays 96 wherever Qt does the scaling; it differs only when
// the logical density itself is not 96 (a desktop that enlarges fonts
// without a pixel ratio), and only then do our lengths grow. Nothing is
// scaled twice.

#include "ui_support/MulDiv.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <vector>

class QPushButton;
class QWidget;

class TLayoutDensity
{
public:
    int LayoutPPI() const { return FLayoutPPI; }
    // n pixels at 96 DPI at the current density, rounded to the nearest.
    int Scaled(int n) const;

    // Places a control at a 96-DPI rectangle and remembers it, so that a
    // change of density can place it again.
    void Place(QWidget* control, int left, int top, int width, int height);
    // The density becomes m/d of what it was; every remembered control is
    // placed again.
    void Change(int m, int d);

    // Lays controls out left to right in rows that wrap at the panel's width
    // and makes the panel as high as its rows. A button is as wide as its
    // caption plus a margin, and never narrower than 90 pixels.
    void FlowToolbar(QWidget* panel, const std::vector<QWidget*>& controls) const;
    // A button as wide as its caption in its own font plus a margin.
    int ButtonWidth(const QPushButton* button) const;

private:
    struct TPlacement
    {
        QWidget* Control;
        QRect Design;
    };
    std::vector<TPlacement> FPlacements;
    int FLayoutPPI = 96;
    // Captions' widths by font and text: the toolbars are laid out again on
    // every resize, and measuring a caption means shaping its text.
    mutable QHash<QString, int> FCaptionWidths;
};
