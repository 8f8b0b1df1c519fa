/*
 * Arithmetic of the visible time window, in milliseconds. ClampView keeps the length between 10 ms
 * (or the whole duration if shorter) and the duration, and keeps the start inside it.
 */
#include "ViewWindow.h"

#include "WaveGeometry.h"

#include <algorithm>
#include <cmath>

TViewWindow ClampView(int64_t start, int64_t length, int64_t duration)
{
    if (duration <= 0)
        return {};
    const int64_t l = std::clamp<int64_t>(length, std::min<int64_t>(10, duration), duration);
    return {std::clamp<int64_t>(start, 0, duration - l), l};
}

TViewWindow ZoomView(const TViewWindow& view, double factor, int64_t anchor, double fraction, int64_t duration)
{
    const int64_t l = std::clamp<int64_t>(RoundEven(double(view.Length) / factor), std::min<int64_t>(10, duration),
                                          duration);
    // The anchor stays at the same fraction of the width, so zooming at the mouse keeps the time
    // under it in place.
    return ClampView(anchor - RoundEven(double(l) * fraction), l, duration);
}

double WheelZoomFactor(int wheelDelta)
{
    // Each 120-unit wheel notch doubles or halves the zoom, capped at eight notches, that is a
    // factor of 256.
    return std::pow(2.0, std::clamp(wheelDelta / 120.0, -8.0, 8.0));
}

int64_t WheelScrollStart(const TViewWindow& view, int wheelDelta)
{
    // One notch scrolls a fifth of the window; a positive delta moves the window earlier.
    return view.Start - RoundEven(double(view.Length) * wheelDelta / 600.0);
}

int64_t ScrollPageStep(int64_t length)
{
    return std::max<int64_t>(1, length * 4 / 5);
}

int64_t ScrollLineStep(int64_t length)
{
    return std::max<int64_t>(1, length / 10);
}

int64_t AutoScrollStep(int64_t length)
{
    return std::max<int64_t>(1, length / 50);
}

QString ZoomText(int64_t duration, int64_t length, const QLocale& locale)
{
    if (length <= 0)
        return QStringLiteral("1x");
    // At most two decimals and no trailing zeros ("0.##"), and no thousands
    // separator: "2000x", as in every locale, never "2 000x".
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // E.g. 60000 over 16000 gives "3.75x", while 60000 over 20000 gives "3.00", trimmed to "3x".
    QString text = plain.toString(double(duration) / double(length), 'f', 2);
    const QString point = plain.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text + QLatin1Char('x');
}
