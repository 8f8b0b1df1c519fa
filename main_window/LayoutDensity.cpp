/*
 * Keeps the window's current pixels per inch and converts 96-DPI design lengths to it. Placed
 * controls are remembered with their design rectangles, so a density change reapplies all of them.
 * Button widths are measured once per font and caption, and toolbars are flowed into wrapping rows
 * using those widths.
 */
#include "LayoutDensity.h"

#include <QFontMetrics>
#include <QPushButton>

int TLayoutDensity::Scaled(int n) const
{
    return MulDiv(n, FLayoutPPI, 96);
}

void TLayoutDensity::Place(QWidget* control, int left, int top, int width, int height)
{
    FPlacements.push_back({control, QRect(left, top, width, height)});
    control->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void TLayoutDensity::Change(int m, int d)
{
    // Change(5, 4) from 96 gives 120. Positions are always recomputed from the design rectangles,
    // so only the PPI itself carries rounding across successive changes.
    FLayoutPPI = MulDiv(FLayoutPPI, m, d);
    for (const TPlacement& placement : FPlacements) {
        const QRect& r = placement.Design;
        placement.Control->setGeometry(Scaled(r.left()), Scaled(r.top()), Scaled(r.width()), Scaled(r.height()));
    }
}

int TLayoutDensity::ButtonWidth(const QPushButton* button) const
{
    // The mnemonic's '&' is not drawn.
    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
    // The font's key joined to the caption by a newline keys the cache, so the same caption in
    // another font is measured separately.
    const QString key = button->font().key() + QLatin1Char('\n') + caption;
    auto width = FCaptionWidths.constFind(key);
    if (width == FCaptionWidths.constEnd())
        width = FCaptionWidths.insert(key, QFontMetrics(button->font()).horizontalAdvance(caption));
    // The 24 design pixels added to the text width leave room for the button's frame and padding;
    // at 96 DPI a caption 60 wide gives a button 84 wide.
    return *width + Scaled(24);
}

void TLayoutDensity::FlowToolbar(QWidget* panel, const std::vector<QWidget*>& controls) const
{
    const int gap = Scaled(6);
    const int margin = Scaled(8);
    const int height = Scaled(28);
    int x = margin;
    int y = margin;
    for (QWidget* control : controls) {
        int width = control->width();
        if (const auto* button = qobject_cast<const QPushButton*>(control))
            width = std::max(ButtonWidth(button), Scaled(90));
        // A row wraps only when it already holds a control, so a control wider than the panel is
        // still placed at the margin, on a row of its own.
        if (x > margin && panel->width() - margin < x + width) {
            x = margin;
            y += height + gap;
        }
        control->setGeometry(x, y, width, height);
        x += width + gap;
    }
    // y is the top of the last row, so the panel's height covers that row plus the bottom margin.
    panel->setFixedHeight(y + height + margin);
}
