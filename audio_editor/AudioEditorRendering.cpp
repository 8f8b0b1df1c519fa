// The waveform's picture, cached in three layers so that moving a marker, a
// fade or the play line never re-reads peaks or redraws the wave: the plain
// layer (grid, labels, wave), the selected layer (the same on the selection
// colour) and the scene (the plain layer with the selected layer's strip,
// the markers and the fade envelope on top). The layers are sized in the
// view's device pixels, so the wave is drawn one bar per device column and
// stays sharp at any scale factor; everything else is drawn in the view's
// own coordinates and Qt scales it.

#include "AudioEditor.h"

#include "AudioWaveView.h"

#include "audio_engine/AudioTimeText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSpinBox>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const QColor SelectionColour(223, 242, 227);
const QColor GridColour(216, 216, 216);
const QColor WaveColour(68, 112, 105);
const QColor MarkerColour(42, 131, 67);
const QColor EnvelopeColour(179, 126, 36);
const QColor PlayLineColour(255, 0, 0);

QPen WidePen(const QColor& colour, int width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::FlatCap);
}

} // namespace

TWaveGeometry TAudioEditor::Geometry() const
{
    return {FWave->width(), FWave->height(), FPPI, FViewStart, FViewLength};
}

int TAudioEditor::XAtTime(int64_t timeMs) const
{
    return Geometry().XAtTime(timeMs);
}

int64_t TAudioEditor::TimeAtX(int x) const
{
    return Geometry().TimeAtX(x);
}

QImage TAudioEditor::NewLayer() const
{
    const qreal ratio = FWave->devicePixelRatioF();
    QImage layer(FWave->size() * ratio, QImage::Format_RGB32);
    layer.setDevicePixelRatio(ratio);
    return layer;
}

void TAudioEditor::InvalidateWave()
{
    FWaveDirty = true;
    InvalidateScene();
}

void TAudioEditor::InvalidateScene()
{
    FSceneDirty = true;
    if (FWave)
        FWave->update();
}

void TAudioEditor::WavePaint(QPaintEvent* event)
{
    const int W = FWave->width();
    const int H = FWave->height();
    if (W < 1 || H < 1)
        return;
    const qreal ratio = FWave->devicePixelRatioF();
    if (FWaveBackground.size() != FWave->size() * ratio || FWaveBackground.devicePixelRatio() != ratio
        || !(font() == FRenderedFont) || FRenderedTextColour != palette().color(QPalette::WindowText))
        FWaveDirty = true;
    std::exception_ptr unread;
    if (FWaveDirty)
        unread = RenderBackground();
    if (FSceneDirty)
        RenderScene();

    const QRect area = event->rect().intersected(FWave->rect());
    if (!area.isEmpty()) {
        QPainter painter(FWave);
        const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio);
        painter.drawImage(QRectF(area), FWaveScene, source);
        if (FPlaying) {
            const int x = PlayX(FPlayPosition);
            if (x >= 0) {
                painter.setPen(WidePen(PlayLineColour, Scaled(2)));
                painter.drawLine(QPointF(x, Scaled(8)), QPointF(x, std::max(Scaled(9), H - Scaled(32))));
            }
        }
    }
    // Told once the view shows what it could draw.
    if (unread)
        std::rethrow_exception(unread);
}

std::exception_ptr TAudioEditor::RenderBackground()
{
    const TWaveGeometry g = Geometry();
    // One peak per device column of the plot.
    const int columns = std::max(1, int(std::lround(g.PlotWidth() * FWave->devicePixelRatioF())));
    std::exception_ptr unread;
    if (FDoc->DurationMs() > 0 && FViewLength > 0 && FVisiblePeaks.size() != columns) {
        // Peaks that cannot be read are drawn as none, on the new window's
        // time axis: the view never goes on showing another window than the
        // zoom factor names. The layers stay dirty, so the next paint reads
        // again.
        try {
            FVisiblePeaks = FDoc->ViewPeaks(FViewStart, FViewLength, columns);
            ++FPeakFetchCount;
        } catch (...) {
            FVisiblePeaks.clear();
            unread = std::current_exception();
        }
    }
    DrawLayer(FWaveBackground, false);
    DrawLayer(FWaveSelected, true);
    FRenderedFont = font();
    FRenderedTextColour = palette().color(QPalette::WindowText);
    FWaveDirty = unread != nullptr;
    FSceneDirty = true;
    if (!unread)
        ++FBackgroundDrawCount;
    return unread;
}

void TAudioEditor::DrawLayer(QImage& bitmap, bool selected)
{
    const TWaveGeometry g = Geometry();
    const int W = g.Width;
    const int PW = g.PlotWidth();
    const int PH = g.PlotHeight();
    bitmap = NewLayer();
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.setFont(font());
    if (FDoc->DurationMs() == 0 || FViewLength == 0) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(QRect(Scaled(12), Scaled(12), W, g.Height), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Нет звуковой дорожки"));
        return;
    }
    if (selected)
        painter.fillRect(QRect(Scaled(8), Scaled(8), W - Scaled(16), PH), SelectionColour);

    // Time grid: as many labelled lines as fit, between two and five.
    const QFontMetrics metrics(font());
    const int N = GridIntervals(PW, metrics.horizontalAdvance(FormatAudioTime(FDoc->DurationMs())), Scaled(16));
    for (int i = 0; i <= N; ++i) {
        const int64_t t = FViewStart + FViewLength * i / N;
        const int x = g.XAtTime(t);
        painter.setPen(GridColour);
        painter.drawLine(x, Scaled(8), x, Scaled(8) + PH - 1);
        const QString label = FormatAudioTime(t);
        const int lw = metrics.horizontalAdvance(label);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(LabelLeft(x, lw, W), PH + Scaled(14), lw, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, label);
    }

    if (FVisiblePeaks.empty()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(QRect(Scaled(8), Scaled(8), PW, PH), Qt::AlignCenter,
                         QStringLiteral("Звуковая дорожка не прочитана"));
        return;
    }

    // The wave: one bar per device column, symmetric about the centre line;
    // a silent column still shows a bar of half-height 1.
    painter.end();
    const qreal ratio = bitmap.devicePixelRatio();
    // Device pixels: the painter on a bitmap of ratio 1 draws them as they are.
    bitmap.setDevicePixelRatio(1);
    QPainter bars(&bitmap);
    bars.setPen(WaveColour);
    const int left = int(std::lround(Scaled(8) * ratio));
    const int centre = int(std::lround(g.CentreY() * ratio));
    const double half = (PH / 2 - Scaled(4)) * ratio;
    const int columns = std::min<int>(FVisiblePeaks.size(), int(std::lround(PW * ratio)));
    QVector<QLine> lines;
    lines.reserve(columns);
    for (int i = 0; i < columns; ++i) {
        const int a = std::max<int>(1, int(RoundEven(half * FVisiblePeaks[i])));
        lines.append(QLine(left + i, centre - a, left + i, centre + a - 1));
    }
    bars.drawLines(lines);
    bars.end();
    bitmap.setDevicePixelRatio(ratio);
}

void TAudioEditor::RenderScene()
{
    FWaveScene = FWaveBackground.copy();
    FSceneDirty = false;
    ++FOverlayDrawCount;
    if (FDoc->DurationMs() == 0 || FViewLength == 0)
        return;
    const TWaveGeometry g = Geometry();
    const int PH = g.PlotHeight();
    const int top = Scaled(8);
    QPainter painter(&FWaveScene);

    const int xs = g.XAtTime(FStart);
    const int xe = g.XAtTime(FEnd);
    if (xs < xe) {
        const qreal ratio = FWaveScene.devicePixelRatio();
        const QRectF strip(xs, top, xe - xs, PH);
        painter.drawImage(strip, FWaveSelected,
                          QRectF(strip.x() * ratio, strip.y() * ratio, strip.width() * ratio, strip.height() * ratio));
    }

    // While the waveform has the focus, the marker the keys move is bold.
    const TAudioMarker chosen = FWave->hasFocus() ? FKeyMarker : amNone;
    for (const TAudioMarker marker : {amStart, amEnd}) {
        const int64_t t = marker == amStart ? FStart : FEnd;
        if (!g.InWindow(t))
            continue;
        painter.setPen(WidePen(MarkerColour, Scaled(marker == chosen ? 4 : 2)));
        painter.drawLine(QPointF(g.XAtTime(t), top), QPointF(g.XAtTime(t), top + PH));
    }

    const int fadeIn = FFadeIn->value();
    const int fadeOut = FFadeOut->value();
    if (FEnd > FStart && (fadeIn > 0 || fadeOut > 0) && FEnd - FStart >= int64_t(fadeIn + fadeOut) * 1000) {
        const int64_t a = std::max(FStart, FViewStart);
        const int64_t b = std::min(FEnd, FViewStart + FViewLength);
        if (a < b) {
            // Full level on the plot's top edge, silence on the centre line.
            auto point = [&](int64_t t) {
                const double gain = EnvelopeGain(t, FStart, FEnd, fadeIn, fadeOut);
                return QPointF(g.XAtTime(t), g.CentreY() - RoundEven((g.CentreY() - top) * gain));
            };
            QVector<QPointF> envelope{point(a)};
            for (int64_t t : {FStart + int64_t(fadeIn) * 1000, FEnd - int64_t(fadeOut) * 1000})
                if (t > a && t < b)
                    envelope << point(t);
            envelope << point(b);
            painter.setPen(WidePen(EnvelopeColour, Scaled(2)));
            painter.drawPolyline(envelope.constData(), int(envelope.size()));
        }
    }
}

int TAudioEditor::PlayX(int64_t offsetMs) const
{
    if (FViewLength <= 0 || FEnd <= FStart)
        return -1;
    const int64_t t = std::min(FStart + std::max<int64_t>(offsetMs, 0), FEnd);
    if (t < FViewStart || t > FViewStart + FViewLength)
        return -1;
    return XAtTime(t);
}

void TAudioEditor::InvalidatePlayLine(int x)
{
    if (x < 0 || !FWave)
        return;
    const int bottom = std::max(Scaled(9), FWave->height() - Scaled(29) + 1);
    FWave->update(QRect(QPoint(x - Scaled(3), Scaled(5)), QPoint(x + Scaled(3), bottom - 1)));
}

void TAudioEditor::SetPlayPosition(int64_t offsetMs)
{
    const int oldX = PlayX(FPlayPosition);
    FPlayPosition = offsetMs;
    const int newX = PlayX(offsetMs);
    if (FPlaying && oldX != newX) {
        InvalidatePlayLine(oldX);
        InvalidatePlayLine(newX);
    }
}
