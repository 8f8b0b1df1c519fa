#pragma once

// The rules of the visible time window of the waveform: its limits, zoom,
// wheel steps, scroll-bar steps and the zoom text. Times in milliseconds.

#include <QLocale>
#include <QString>
#include <cstdint>

struct TViewWindow
{
    int64_t Start = 0;
    int64_t Length = 0;
    bool operator==(const TViewWindow&) const = default;
};

// The window inside a track of `duration`: at least 10 ms (or the whole of a
// shorter track), at most the track, never past its end. Without a track
// the window is empty.
TViewWindow ClampView(int64_t start, int64_t length, int64_t duration);

// The window `factor` times shorter, keeping `anchor` at `fraction` of the
// plot width (unless the track's ends move it).
TViewWindow ZoomView(const TViewWindow& view, double factor, int64_t anchor, double fraction, int64_t duration);

// One notch (120) forward halves the window, back doubles it; finer wheels
// zoom in proportion, at most eight notches at once.
double WheelZoomFactor(int wheelDelta);
// One notch forward moves the window back by a fifth of its length.
int64_t WheelScrollStart(const TViewWindow& view, int wheelDelta);

// The scroll bar's page and line steps, in ms.
int64_t ScrollPageStep(int64_t length);
int64_t ScrollLineStep(int64_t length);
// How far one auto-scroll tick moves the window: a fiftieth of it.
int64_t AutoScrollStep(int64_t length);

// "2x", "3.33x", "2000x": the locale's decimal separator, no thousands
// separator; "1x" without a window.
QString ZoomText(int64_t duration, int64_t length, const QLocale& locale = QLocale());
