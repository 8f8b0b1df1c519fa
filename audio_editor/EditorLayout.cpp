/*
 * Three pure functions turning measured widths and a client size into rectangles. Every length is
 * written at 96 DPI and scaled by S. LayoutToolbar flows the slots left to right and wraps to new
 * rows. LayoutZoomPanel lines up four buttons and a label. LayoutContent picks field columns and
 * gives the wave whatever height is left.
 */
#include "EditorLayout.h"

#include "ui_support/MulDiv.h"

#include <algorithm>

TToolbarLayout LayoutToolbar(const std::array<int, tsZoomPanel>& captionWidths, int zoomWidth, int clientWidth,
                             int ppi)
{
    // Converts a 96-DPI length to ppi, e.g. S(8) at ppi 144 is 12.
    auto S = [ppi](int n) { return MulDiv(n, ppi, 96); };
    TToolbarLayout layout;
    int x = S(8);
    int y = S(8);
    auto wrapFor = [&](int width) {
        // No wrap at a row's start, so a control wider than the panel still gets a row of its own.
        // A row is 28 high plus a 6 gap.
        if (x > S(8) && x + width > clientWidth - S(8)) {
            x = S(8);
            y += S(34);
        }
    };
    auto place = [&](TToolbarSlot slot, int width, bool mayWrap = true) {
        if (mayWrap)
            wrapFor(width);
        layout.Bounds[slot] = QRect(x, y, width, S(28));
        x += width + S(6);
    };
    for (int slot = tsOpen; slot < tsZoomPanel; ++slot) {
        // The pair decides its row together; the loop button then follows
        // its partner even on a panel too narrow for both.
        if (slot == tsPlay)
            wrapFor(captionWidths[tsPlay] + captionWidths[tsLoop] + S(54));
        place(TToolbarSlot(slot), captionWidths[slot] + S(24), slot != tsLoop);
    }
    place(tsZoomPanel, zoomWidth);
    // The last row's top plus its 28 height and an 8 margin.
    layout.Height = y + S(36);
    return layout;
}

TZoomPanelLayout LayoutZoomPanel(int fitWidth, int selectionWidth, int labelWidth, int ppi)
{
    auto S = [ppi](int n) { return MulDiv(n, ppi, 96); };
    TZoomPanelLayout layout;
    const int widths[4] = {S(28), S(28), fitWidth + S(20), selectionWidth + S(20)};
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        layout.Buttons[i] = QRect(x, 0, widths[i], S(28));
        x += widths[i] + S(4);
    }
    layout.Label = QRect(x, 0, labelWidth + S(8), S(28));
    layout.Width = x + layout.Label.width();
    return layout;
}

TContentLayout LayoutContent(int width, int height, int ppi)
{
    auto S = [ppi](int n) { return MulDiv(n, ppi, 96); };
    TContentLayout layout;
    // E.g. at 96 DPI, a width of 400 gives fields of 200 and (400 - 12) / 212 = 1 column. A width
    // of 500 gives 2 columns and (2 + 3) / 2 = 2 rows; Rows is 4 divided by Columns, rounded up.
    layout.FieldWidth = std::min(std::max(width - S(24), S(100)), S(200));
    layout.Columns = std::max(1, (width - S(12)) / (S(12) + layout.FieldWidth));
    layout.Rows = (layout.Columns + 3) / layout.Columns;
    const int minimumWave = std::min(std::max(height - S(40), S(80)), S(160));
    // When the minimum wins, Height grows past height, and the content is taller than the client
    // area.
    const int waveHeight = std::max(height - layout.Rows * S(62) - S(80), minimumWave);
    layout.Height = layout.Rows * S(62) + waveHeight + S(80);
    layout.Wave = QRect(S(12), S(8), std::max(1, width - S(24)), waveHeight);
    layout.Scroll = QRect(layout.Wave.left(), layout.Wave.top() + layout.Wave.height() + S(4), layout.Wave.width(),
                          S(18));
    for (int j = 0; j < 4; ++j)
        layout.Fields[j] = QRect(S(12) + (S(12) + layout.FieldWidth) * (j % layout.Columns),
                                 layout.Scroll.top() + layout.Scroll.height() + S(10) + S(62) * (j / layout.Columns),
                                 layout.FieldWidth, S(48));
    layout.LengthLabel = QRect(S(12), layout.Height - S(26), std::max(1, width - S(24)), S(24));
    return layout;
}
