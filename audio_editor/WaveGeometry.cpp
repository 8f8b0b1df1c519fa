/*
 * Converts between track times and x positions on the waveform plot, whose margins scale with Ppi,
 * and holds the small rules of its picture: grid interval count, label placement, fade gain and
 * which marker a press grabs.
 */
#include "WaveGeometry.h"

#include "ui_support/MulDiv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

int64_t RoundEven(double value)
{
    // Under the default rounding mode ties go to even: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int64_t>(std::nearbyint(value));
}

int TWaveGeometry::S(int n) const
{
    // Scales a length in 96-ppi pixels: at Ppi 144, S(8) is 12.
    return MulDiv(n, Ppi, 96);
}

int TWaveGeometry::PlotWidth() const
{
    return std::max(1, Width - S(16));
}

int TWaveGeometry::PlotHeight() const
{
    return std::max(1, Height - S(40));
}

int TWaveGeometry::CentreY() const
{
    return S(8) + PlotHeight() / 2;
}

int TWaveGeometry::XAtTime(int64_t t) const
{
    if (ViewLength <= 0)
        return S(8);
    const double f = std::clamp(double(t - ViewStart) / double(ViewLength), 0.0, 1.0);
    // With ViewLength 1000 and PlotWidth 500, a time 250 ms into the window lands 125 pixels past
    // the left margin.
    return S(8) + int(RoundEven(f * PlotWidth()));
}

int64_t TWaveGeometry::TimeAtX(int x) const
{
    // Presses in the margins give the window's first or last time.
    const int offset = std::clamp(x - S(8), 0, PlotWidth());
    return ViewStart + RoundEven(offset * (double(ViewLength) / PlotWidth()));
}

int GridIntervals(int plotWidth, int labelWidth, int gap)
{
    // For plotWidth 500, labelWidth 60 and gap 20: 440 / 80 is 5, clamped to 4.
    return std::clamp((plotWidth - labelWidth) / (labelWidth + gap), 1, 4);
}

int LabelLeft(int x, int labelWidth, int viewWidth)
{
    return std::clamp(x - labelWidth / 2, 0, std::max(0, viewWidth - labelWidth));
}

double EnvelopeGain(int64_t t, int64_t start, int64_t end, int fadeInSeconds, int fadeOutSeconds)
{
    double gain = 1;
    if (fadeInSeconds > 0)
        gain = std::min(gain, double(t - start) / (fadeInSeconds * 1000.0));
    if (fadeOutSeconds > 0)
        gain = std::min(gain, double(end - t) / (fadeOutSeconds * 1000.0));
    return std::clamp(gain, 0.0, 1.0);
}

TAudioMarker PickMarker(int x, int startX, int endX, int reach)
{
    constexpr int far = std::numeric_limits<int>::max();
    const int dS = startX < 0 ? far : std::abs(x - startX);
    const int dE = endX < 0 ? far : std::abs(x - endX);
    if (std::min(dS, dE) > reach)
        return amNone;
    if (dS != dE)
        return dS < dE ? amStart : amEnd;
    // Equal distances from distinct markers also land here: with start left of end, a press
    // exactly midway grabs the end.
    return x < startX ? amStart : amEnd;
}
