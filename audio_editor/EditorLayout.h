#pragma once

// The layout arithmetic of the audio editor panel: the toolbar that wraps
// into rows, the zoom panel, and the content under it (waveform, its scroll
// bar, the four field panels in columns and rows, the length line). Lengths
// are 96-DPI values scaled to ppi; the panel measures its texts and applies
// the rectangles.

#include <QRect>
#include <array>

// The toolbar's controls in the order they flow.
enum TToolbarSlot { tsOpen, tsChoose, tsPlay, tsLoop, tsStop, tsSelectAll, tsSave, tsCancel, tsZoomPanel, tsCount };

struct TToolbarLayout
{
    std::array<QRect, tsCount> Bounds;
    int Height = 0;
};

// captionWidths: the text width of each button's caption (tsOpen..tsCancel);
// zoomWidth: the zoom panel's width. "Слушать фрагмент" and "Циклически"
// always share a row.
TToolbarLayout LayoutToolbar(const std::array<int, tsZoomPanel>& captionWidths, int zoomWidth, int clientWidth,
                             int ppi);

struct TZoomPanelLayout
{
    std::array<QRect, 4> Buttons;
    QRect Label;
    int Width = 0;
};

// fitWidth, selectionWidth: caption widths of "Вписать" and "Выделение";
// labelWidth: the width of the longest zoom text.
TZoomPanelLayout LayoutZoomPanel(int fitWidth, int selectionWidth, int labelWidth, int ppi);

struct TContentLayout
{
    int Columns = 1;
    int Rows = 4;
    int FieldWidth = 0;
    int Height = 0;
    QRect Wave;
    QRect Scroll;
    std::array<QRect, 4> Fields;
    QRect LengthLabel;
};

// The content of a scroll box whose client area is width × height.
TContentLayout LayoutContent(int width, int height, int ppi);
