// The editor's pure rules without a window: where times lie on the view,
// the grid, the markers, the visible window, and the panel's layout at 96
// and 144 pixels per inch.

#include "audio_editor/EditorLayout.h"
#include "audio_editor/ViewWindow.h"
#include "audio_editor/WaveGeometry.h"

#include <QtTest>

// Runs under QTEST_APPLESS_MAIN, with no application object, so each slot calls the layout,
// geometry and view-window functions directly and compares plain numbers, rectangles and strings.
class TestEditorArithmetic : public QObject
{
    Q_OBJECT

private slots:
    void timeAndX_data()
    {
        // Each row gives the pixels per inch, a time in ms and the x expected for that time in a
        // view showing 5000..15000 ms.
        QTest::addColumn<int>("ppi");
        QTest::addColumn<qint64>("t");
        QTest::addColumn<int>("x");
        // A 1016 px view at 96 DPI: plot 8..1008, 1000 px for 10 000 ms.
        QTest::newRow("window start") << 96 << qint64(5000) << 8;
        // 7500 is 2500 ms into a 10 000 ms window, a quarter of the 1000 px plot: 8 + 250 = 258.
        QTest::newRow("a quarter") << 96 << qint64(7500) << 258;
        QTest::newRow("window end") << 96 << qint64(15000) << 1008;
        // Times outside the window are pinned to the plot's edges rather than drawn off it: 0
        // gives the left edge and 99999 the right.
        QTest::newRow("before the window") << 96 << qint64(0) << 8;
        QTest::newRow("after the window") << 96 << qint64(99999) << 1008;
        // At 10 ms per pixel, 5005 lies at 8.5 px; the row expects 8, not 9.
        QTest::newRow("half a pixel rounds to even") << 96 << qint64(5005) << 8;
        // At 144: plot 12..1004 (992 px).
        QTest::newRow("144, half way") << 144 << qint64(10000) << 12 + 496;
    }

    void timeAndX()
    {
        QFETCH(int, ppi);
        QFETCH(qint64, t);
        QFETCH(int, x);
        // The 1016 px view shows 5000..15000 ms, the same window in every row; only the pixels per
        // inch change.
        const TWaveGeometry g{1016, 300, ppi, 5000, 10000};
        QCOMPARE(g.XAtTime(t), x);
        // The round trip is checked only where it can hold: a clamped time cannot come back from
        // its edge pixel, and 5005 shares pixel 8 with 5000, so TimeAtX gives 5000 there.
        if (t >= 5000 && t <= 15000 && t != 5005)
            QCOMPARE(g.TimeAtX(x), t);
    }

    void timeAtXClampsToThePlot()
    {
        const TWaveGeometry g{1016, 300, 96, 5000, 10000};
        // x values left and right of the plot clamp to the window's first and last millisecond:
        // -50 gives 5000, and 5000 gives 15000.
        QCOMPARE(g.TimeAtX(-50), qint64(5000));
        QCOMPARE(g.TimeAtX(5000), qint64(15000));
        // Even a default geometry puts any time at x 8.
        QCOMPARE(TWaveGeometry{}.XAtTime(123), 8);
    }

    void gridIntervals_data()
    {
        QTest::addColumn<int>("plotWidth");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<int>("intervals");
        // The expected count is clamped to the range 1..4, whatever the widths give.
        QTest::newRow("wide: 12 clamped to 4") << 1000 << 60 << 4;
        QTest::newRow("three fit") << 300 << 60 << 3;
        QTest::newRow("narrow: at least one") << 50 << 60 << 1;
    }

    void gridIntervals()
    {
        QFETCH(int, plotWidth);
        QFETCH(int, labelWidth);
        QFETCH(int, intervals);
        // The third argument, 16, is the same for all three rows.
        QCOMPARE(GridIntervals(plotWidth, labelWidth, 16), intervals);
    }

    // LabelLeft takes the x a label is centred on, the label's width and the view's width, and
    // keeps the label inside the view.
    void labelsStayInsideTheView()
    {
        QCOMPARE(LabelLeft(8, 60, 1016), 0);          // left edge: starts at 0
        // Centring at 1008 would give 978, whose 60 px label would end at 1038; it is moved back
        // so that it ends at 1016: 1016 - 60 = 956.
        QCOMPARE(LabelLeft(1008, 60, 1016), 956);     // right edge: ends at the view's edge
        QCOMPARE(LabelLeft(500, 60, 1016), 470);      // centred
        // A 60 px label in a 40 px view cannot fit, and the left edge wins: 0, not 40 - 60.
        QCOMPARE(LabelLeft(10, 60, 40), 0);           // wider than the view
    }

    void envelopeGain_data()
    {
        // The gain is linear on each ramp, 0 at the fragment's ends and 1 between the fades.
        QTest::addColumn<qint64>("t");
        QTest::addColumn<double>("gain");
        // Fragment 0..5000 with 2 s in and 3 s out.
        QTest::newRow("start") << qint64(0) << 0.0;
        QTest::newRow("half of the fade-in") << qint64(1000) << 0.5;
        QTest::newRow("top") << qint64(2000) << 1.0;
        // 1000 ms before the end of a 3000 ms fade-out: 1000 / 3000 = 1/3.
        QTest::newRow("a third of the fade-out left") << qint64(4000) << 1.0 / 3;
        QTest::newRow("end") << qint64(5000) << 0.0;
    }

    void envelopeGain()
    {
        QFETCH(qint64, t);
        QFETCH(double, gain);
        // The fades are passed in seconds (2 and 3), and the times in ms.
        QCOMPARE(EnvelopeGain(t, 0, 5000, 2, 3), gain);
    }

    void pickMarker_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("startX");
        QTest::addColumn<int>("endX");
        QTest::addColumn<int>("marker");
        // The grab radius is 7 px, inclusive: 107 is 7 px from the start at 100, and 108 is 8 px
        // from it.
        QTest::newRow("7 px from the start grabs it") << 107 << 100 << 300 << int(amStart);
        QTest::newRow("8 px away does not") << 108 << 100 << 300 << int(amNone);
        QTest::newRow("nearer the end") << 295 << 100 << 300 << int(amEnd);
        // With both markers on one x, the side the pointer is on picks which one is dragged, and
        // exactly on it the end is taken.
        QTest::newRow("one x, from the left: start") << 198 << 200 << 200 << int(amStart);
        QTest::newRow("one x, from the right: end") << 202 << 200 << 200 << int(amEnd);
        QTest::newRow("one x, exactly on it: end") << 200 << 200 << 200 << int(amEnd);
        // A start x of -1 is the case the row name calls outside the window.
        QTest::newRow("start outside the window") << 101 << -1 << 300 << int(amNone);
    }

    void pickMarker()
    {
        QFETCH(int, x);
        QFETCH(int, startX);
        QFETCH(int, endX);
        QFETCH(int, marker);
        // The markers' x values come from the rows, and the radius is fixed at 7.
        QCOMPARE(int(PickMarker(x, startX, endX, 7)), marker);
    }

    void clampView_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("viewStart");
        QTest::addColumn<qint64>("viewLength");
        QTest::newRow("inside") << qint64(100) << qint64(500) << qint64(1000) << qint64(100) << qint64(500);
        // The window is moved back, not shortened: 900 + 500 runs past 1000, so the start becomes
        // 1000 - 500 = 500.
        QTest::newRow("past the end") << qint64(900) << qint64(500) << qint64(1000) << qint64(500) << qint64(500);
        // A window is never shorter than 10 ms, unless the track itself is shorter, as in the next
        // row.
        QTest::newRow("at least 10 ms") << qint64(0) << qint64(3) << qint64(1000) << qint64(0) << qint64(10);
        QTest::newRow("a 5 ms track") << qint64(0) << qint64(3) << qint64(5) << qint64(0) << qint64(5);
        // With no track (duration 0) the window collapses to 0, 0, whatever was asked.
        QTest::newRow("no track") << qint64(40) << qint64(3) << qint64(0) << qint64(0) << qint64(0);
    }

    void clampView()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(qint64, duration);
        QFETCH(qint64, viewStart);
        QFETCH(qint64, viewLength);
        // The arguments are the asked start, the asked length and the track's duration.
        QCOMPARE(ClampView(start, length, duration), (TViewWindow{viewStart, viewLength}));
    }

    // ZoomView takes the window, a factor dividing its length, the time to keep still, where that
    // time sits across the plot (0..1), and the track's duration.
    void zoomKeepsTheAnchor()
    {
        // "+" on a 60 000 ms window starting at 10 000: 25 000 .. 55 000.
        QCOMPARE(ZoomView({10000, 60000}, 2, 40000, 0.5, 600000), (TViewWindow{25000, 30000}));
        // "-" at the track's start stays inside the track.
        QCOMPARE(ZoomView({0, 60000}, 0.5, 30000, 0.5, 600000), (TViewWindow{0, 120000}));
        // The time under the pointer at a quarter of the plot stays there.
        QCOMPARE(ZoomView({0, 40000}, 2, 10000, 0.25, 600000), (TViewWindow{5000, 20000}));
    }

    // A wheel delta of 120 is one notch: the zoom factor is 2 raised to delta / 120, so 60 gives
    // √2.
    void wheelSteps()
    {
        QCOMPARE(WheelZoomFactor(120), 2.0);
        QCOMPARE(WheelZoomFactor(-120), 0.5);
        QCOMPARE(WheelZoomFactor(60), std::sqrt(2.0));
        // Twenty notches would be 2^20; the factor is capped at 256.
        QCOMPARE(WheelZoomFactor(120 * 20), 256.0);
        // One notch scrolls by a fifth of the window, 10 000 / 5 = 2000 ms; a positive delta moves
        // the window earlier.
        QCOMPARE(WheelScrollStart({50000, 10000}, 120), qint64(48000));
        QCOMPARE(WheelScrollStart({50000, 10000}, -120), qint64(52000));
    }

    void scrollSteps()
    {
        // A page is 80% of the window, and a line is 10%.
        QCOMPARE(ScrollPageStep(60000), qint64(48000));
        QCOMPARE(ScrollLineStep(60000), qint64(6000));
        // Line and auto-scroll steps are never below 1 ms, so a tiny window still moves: 10% of 5
        // ms would round to 0.
        QCOMPARE(ScrollLineStep(5), qint64(1));
        // The auto-scroll step is 2% of the window: 60 000 gives 1200.
        QCOMPARE(AutoScrollStep(60000), qint64(1200));
        QCOMPARE(AutoScrollStep(10), qint64(1));
    }

    // The zoom is the duration over the window length, shown with up to two decimals, trailing
    // zeros dropped, and the locale's decimal sign.
    void zoomText_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole track") << qint64(1000) << qint64(1000) << "C" << "1x";
        QTest::newRow("half") << qint64(1000) << qint64(500) << "C" << "2x";
        // 180 000 / 54 000 = 3.333…, which is cut to 3.33.
        QTest::newRow("two decimals") << qint64(180000) << qint64(54000) << "C" << "3.33x";
        QTest::newRow("Russian separator") << qint64(180000) << qint64(54000) << "ru_RU" << "3,33x";
        QTest::newRow("one decimal") << qint64(1000) << qint64(400) << "C" << "2.5x";
        // An empty window gives 1x instead of dividing by zero.
        QTest::newRow("no window") << qint64(0) << qint64(0) << "C" << "1x";
        // Russian groups thousands with a blank by default; the label never does.
        QTest::newRow("thousands, Russian") << qint64(2000000) << qint64(1000) << "ru_RU" << "2000x";
        // 24 690 / 20 = 1234.5: a comma as the decimal sign, but no blank between the thousands.
        QTest::newRow("thousands with decimals, Russian") << qint64(24690) << qint64(20) << "ru_RU" << "1234,5x";
        QTest::newRow("thousands, English") << qint64(3600000) << qint64(10) << "en_US" << "360000x";
    }

    void zoomText()
    {
        QFETCH(qint64, duration);
        QFETCH(qint64, length);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The locale as the user has it, thousands separator and all.
        QCOMPARE(ZoomText(duration, length, QLocale(locale)), text);
    }

    // Each row gives the pixels per inch and the panel width, with the field width and grid
    // expected for the four fields; the box is 600 high in all of them.
    void contentLayout_data()
    {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fieldWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("560 at 96: two by two") << 96 << 560 << 200 << 2 << 2;
        QTest::newRow("880 at 96: one row") << 96 << 880 << 200 << 4 << 1;
        QTest::newRow("narrow: one column") << 96 << 150 << 126 << 1 << 4;
        QTest::newRow("three and one") << 96 << 700 << 200 << 3 << 2;
        // The rows at 144 are the rows at 96 scaled by 1.5: 840 = 560 × 1.5, and the 300 px fields
        // are 200 × 1.5.
        QTest::newRow("840 at 144 is 560 at 96") << 144 << 840 << 300 << 2 << 2;
        QTest::newRow("1320 at 144 is 880 at 96") << 144 << 1320 << 300 << 4 << 1;
    }

    void contentLayout()
    {
        QFETCH(int, ppi);
        QFETCH(int, width);
        QFETCH(int, fieldWidth);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const int s = ppi / 48;   // 2 at 96, 3 at 144: S(n) = n × s / 2
        auto S = [s](int n) { return n * s / 2; };
        const TContentLayout layout = LayoutContent(width, 600, ppi);
        QCOMPARE(layout.FieldWidth, fieldWidth);
        QCOMPARE(layout.Columns, columns);
        QCOMPARE(layout.Rows, rows);
        // While the box is high enough the content fills it exactly.
        QCOMPARE(layout.Height, 600);
        // Below the wave go each row of fields at S(62) and S(80) more; at 96 with 2 rows, the
        // wave is 600 - 124 - 80 = 396 high.
        QCOMPARE(layout.Wave, QRect(S(12), S(8), width - S(24), 600 - rows * S(62) - S(80)));
        QCOMPARE(layout.Scroll, QRect(S(12), layout.Wave.bottom() + 1 + S(4), width - S(24), S(18)));
        const QRect last = layout.Fields[3];
        // Field 3 is the fourth field: it goes in column 3 % columns and row 3 / columns, so with
        // 2 columns it is column 1, row 1.
        QCOMPARE(last.left(), S(12) + (S(12) + fieldWidth) * (3 % columns));
        QCOMPARE(last.top(), layout.Scroll.bottom() + 1 + S(10) + S(62) * (3 / columns));
        QCOMPARE(last.size(), QSize(fieldWidth, S(48)));
        // The length line sits in the last S(26) of the box, S(24) high.
        QCOMPARE(layout.LengthLabel, QRect(S(12), 600 - S(26), width - S(24), S(24)));
    }

    void lowContentKeepsTheWaveAndScrolls()
    {
        // 200 high at 96: M = 160, the wave keeps it and the content grows.
        const TContentLayout layout = LayoutContent(560, 200, 96);
        // At 200 high, 200 - 124 - 80 leaves no room for the wave, so it keeps its 160 px instead.
        QCOMPARE(layout.Wave.height(), 160);
        // The content becomes 2 × 62 + 160 + 80 = 364 high, taller than the 200 px box, so it
        // scrolls.
        QCOMPARE(layout.Height, 2 * 62 + 160 + 80);
        // Very low: the wave is never below 80.
        QCOMPARE(LayoutContent(560, 50, 96).Wave.height(), 80);
    }

    void toolbarFlow_data()
    {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("playRow");
        // Captions 80 wide each, zoom panel 200: a row of all needs
        // 8 + 8 × (104 + 6) + 200 + 8 at 96 = 1096.
        QTest::newRow("one row") << 96 << 1096 << 1 << 0;
        // One pixel less than the 1096 the row needs, and the zoom panel alone moves to a second
        // row; the play button stays on the first.
        QTest::newRow("one pixel short: the zoom panel wraps") << 96 << 1095 << 2 << 0;
        // Open and Choose fill 8 + 220 = 228; the pair needs 80 + 80 + 54 more.
        QTest::newRow("the pair moves together") << 96 << 228 + 213 << 4 << 1;
        // At 144 the 1100 px that fit everything at 96 are too narrow, so the zoom panel wraps.
        QTest::newRow("144: the zoom panel wraps") << 144 << 1100 << 2 << 0;
    }

    void toolbarFlow()
    {
        QFETCH(int, ppi);
        QFETCH(int, clientWidth);
        QFETCH(int, rows);
        QFETCH(int, playRow);
        // Every slot before the zoom panel gets an 80 px caption; the zoom panel's width, 200, is
        // passed on its own.
        std::array<int, tsZoomPanel> captions;
        captions.fill(80);
        const TToolbarLayout layout = LayoutToolbar(captions, 200, clientWidth, ppi);
        const int s8 = ppi == 144 ? 12 : 8;
        const int s34 = ppi == 144 ? 51 : 34;
        const int s36 = ppi == 144 ? 54 : 36;
        // The bar is a margin, then s34 for each row but the last, then s36 for the last: one row
        // at 96 is 8 + 36 = 44.
        QCOMPARE(layout.Height, s8 + (rows - 1) * s34 + s36);
        QCOMPARE(layout.Bounds[tsPlay].top(), s8 + playRow * s34);
        // "Слушать фрагмент" and "Циклически" always share a row.
        QCOMPARE(layout.Bounds[tsLoop].top(), layout.Bounds[tsPlay].top());
        // A button is its caption plus 24 px of padding at 96 (36 at 144), and 28 px high (42 at
        // 144).
        QCOMPARE(layout.Bounds[tsOpen], QRect(s8, s8, 80 + (ppi == 144 ? 36 : 24), ppi == 144 ? 42 : 28));
        // Each slot either starts a row at the left margin or ends inside the right margin, so
        // only a slot that is alone on its row may overflow.
        for (int slot = 0; slot < tsCount; ++slot)
            QVERIFY(layout.Bounds[slot].left() == s8 || layout.Bounds[slot].right() < clientWidth - s8);
    }

    void zoomPanel()
    {
        // At 96 the items are 4 px apart: 28 + 4 = 32, 32 + 28 + 4 = 64, 64 + 70 + 4 = 138, 138 +
        // 80 + 4 = 222, and 222 + 78 = 300.
        const TZoomPanelLayout layout = LayoutZoomPanel(50, 60, 70, 96);
        QCOMPARE(layout.Buttons[0], QRect(0, 0, 28, 28));
        QCOMPARE(layout.Buttons[1], QRect(32, 0, 28, 28));
        QCOMPARE(layout.Buttons[2], QRect(64, 0, 70, 28));
        QCOMPARE(layout.Buttons[3], QRect(138, 0, 80, 28));
        QCOMPARE(layout.Label, QRect(222, 0, 78, 28));
        QCOMPARE(layout.Width, 300);
        // At 144 both the gap and the square buttons scale by 1.5: 28 + 4 becomes 42 + 6 = 48.
        QCOMPARE(LayoutZoomPanel(50, 60, 70, 144).Buttons[1], QRect(48, 0, 42, 42));
    }
};

// There is no QApplication, so no slot of this class may create a widget.
QTEST_APPLESS_MAIN(TestEditorArithmetic)
#include "tst_editor_arithmetic.moc"
