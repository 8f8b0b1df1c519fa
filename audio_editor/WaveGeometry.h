#pragma once

// Where times lie on the waveform view and back, and the other small rules
// of its picture. Pure arithmetic: the view, the tests and the benchmarks
// call these without a window.

#include <cstdint>

enum TAudioMarker { amNone, amStart, amEnd };

// Rounding to the nearest integer, halves to even.
int64_t RoundEven(double value);

// A view of W × H client pixels showing [ViewStart, ViewStart + ViewLength)
// at Ppi pixels per inch. The plot keeps S(8) free on three sides and S(32)
// below for the time labels.
struct TWaveGeometry
{
    int Width = 0;
    int Height = 0;
    int Ppi = 96;
    int64_t ViewStart = 0;
    int64_t ViewLength = 0;

    int S(int n) const;
    int PlotWidth() const;
    int PlotHeight() const;
    int CentreY() const;
    // Times outside the window land on the plot's edges.
    int XAtTime(int64_t t) const;
    int64_t TimeAtX(int x) const;
    bool InWindow(int64_t t) const { return t >= ViewStart && t <= ViewStart + ViewLength; }
};

// Intervals of the time grid: as many labels as fit with a gap between them,
// at least one and at most four.
int GridIntervals(int plotWidth, int labelWidth, int gap);
// A label centred on x, shifted to stay inside the view.
int LabelLeft(int x, int labelWidth, int viewWidth);

// Gain of the fade envelope at t for a fragment [start, end] with fades in
// whole seconds: 0 at the fragment's ends, 1 between the fades.
double EnvelopeGain(int64_t t, int64_t start, int64_t end, int fadeInSeconds, int fadeOutSeconds);

// Which marker a press at x grabs. startX/endX are the markers' x, or -1
// when the marker lies outside the window; reach is how far from a marker a
// press still grabs it. Markers on one x are told apart by the side the
// pointer comes from: left the start, right or on it the end.
TAudioMarker PickMarker(int x, int startX, int endX, int reach);
