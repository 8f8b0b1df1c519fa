// Navigation on the real panel: zoom buttons and label, the scroll bar, the
// mouse wheel with and without modifiers, range selection by drag, marker
// grabbing and dragging, and the auto-scroll that carries a marker to the
// track's end.

#include "EditorTestSupport.h"

#include <QCursor>
#include <QtTest>

using namespace EditorTest;

namespace {

// Packs the wave widget's size, the layout PPI and the current view window into a TWaveGeometry,
// so expected times and pixels are worked out from the same window the editor shows at that
// moment; it must be called again after any zoom or scroll.
TWaveGeometry GeometryOf(TAudioEditor& editor)
{
    return {Wave(editor)->width(), Wave(editor)->height(), editor.LayoutPPI(), editor.ViewStartMs(),
            editor.ViewLengthMs()};
}

// Reads the selection start from the text of the start field, so each check covers what the user
// sees rather than an internal value; the -1 it starts from is what it returns unless
// TryParseAudioTime writes ms.
qint64 StartMs(TAudioEditor& editor)
{
    int64_t ms = -1;
    TryParseAudioTime(StartEdit(editor)->text(), ms);
    return qint64(ms);
}

qint64 EndMs(TAudioEditor& editor)
{
    int64_t ms = -1;
    TryParseAudioTime(EndEdit(editor)->text(), ms);
    return qint64(ms);
}

// Pixel on the waveform for time t, at half its height; with the track loaded unzoomed and the
// window at 0..10000, t = 5000 lands near mid-width.
QPoint At(TAudioEditor& editor, qint64 t)
{
    return QPoint(GeometryOf(editor).XAtTime(t), Wave(editor)->height() / 2);
}

} // namespace

class TestEditorNavigation : public QObject
{
    Q_OBJECT

private:
    // Holds both generated WAV files for the whole test case.
    QTemporaryDir FDir;
    QString FTrack;   // 10 s
    QString FShort;   // 5 ms

private slots:
    // Writes the two square-wave tracks once; each test loads them into a fresh editor.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FTrack = WriteSquareWav(FDir.path(), QStringLiteral("ten.wav"), 10);
        FShort = WriteSquareWav(FDir.path(), QStringLiteral("short.wav"), 0.005);
    }

    // Labels are checked as the ratio of track length to window length: 10000/5000 gives 2x,
    // 10000/3000 gives 3,33x with the decimal comma, and 10000/10 gives 1000x with no blank
    // between thousands even in this locale.
    void zoomButtonsAndLabel()
    {
        // In a Russian locale, which groups thousands with a blank and
        // writes a decimal comma.
        const QLocale before;
        // The zoom label is formatted through the default QLocale, so switching it here is what
        // makes the comma show.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // QCOMPARE returns from the function on failure, so the guard is what restores the default
        // locale for the tests that follow.
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        TShownEditor editor;
        Load(*editor, FTrack);
        QLabel* label = Child<QLabel>(*editor, QStringLiteral("AudioZoomLabel"));
        QCOMPARE(label->text(), QStringLiteral("1x"));
        // At 1x the whole track is shown, so there is nothing to zoom out to or scroll.
        QVERIFY(!Button(*editor, "AudioZoomOut")->isEnabled());
        QVERIFY(!Child<QScrollBar>(*editor, QStringLiteral("AudioWaveScroll"))->isEnabled());

        Button(*editor, "AudioZoomIn")->click();
        // Zooming in halves the window about its centre: 10000 becomes 5000 starting at 2500.
        QCOMPARE(editor->ViewStartMs(), qint64(2500));
        QCOMPARE(editor->ViewLengthMs(), qint64(5000));
        QCOMPARE(label->text(), QStringLiteral("2x"));
        QVERIFY(Button(*editor, "AudioZoomOut")->isEnabled());

        editor->SelectRange(1000, 4000);
        Button(*editor, "AudioZoomSelection")->click();
        QCOMPARE(editor->ViewStartMs(), qint64(1000));
        QCOMPARE(editor->ViewLengthMs(), qint64(3000));
        QCOMPARE(label->text(), QStringLiteral("3,33x"));
        // The selection never moves with the window.
        QCOMPARE(StartMs(*editor), qint64(1000));

        Button(*editor, "AudioZoomFit")->click();
        QCOMPARE(editor->ViewLengthMs(), qint64(10000));
        // Halving from 10000 ms stops at a 10 ms floor; the bound of 20 clicks keeps the loop
        // finite if the button never disables.
        for (int i = 0; i < 20 && Button(*editor, "AudioZoomIn")->isEnabled(); ++i)
            Button(*editor, "AudioZoomIn")->click();
        QCOMPARE(editor->ViewLengthMs(), qint64(10));
        QCOMPARE(label->text(), QStringLiteral("1000x"));
        QVERIFY(!Button(*editor, "AudioZoomIn")->isEnabled());

        editor->SelectRange(2000, 2000);
        // An empty selection (start equal to end) leaves nothing to zoom to.
        QVERIFY(!Button(*editor, "AudioZoomSelection")->isEnabled());
    }

    void aVeryShortTrackCannotBeZoomed()
    {
        TShownEditor editor;
        Load(*editor, FShort);
        // A 5 ms track is shorter than the 10 ms window floor, so the view is the whole track and
        // neither zoom direction is offered.
        QCOMPARE(editor->ViewLengthMs(), editor->Document().DurationMs());
        QVERIFY(editor->ViewLengthMs() <= 5);
        QVERIFY(!Button(*editor, "AudioZoomIn")->isEnabled());
        QVERIFY(!Button(*editor, "AudioZoomOut")->isEnabled());
    }

    void scrollBarStepsAndMovesTheWindow()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        Button(*editor, "AudioZoomIn")->click();
        QScrollBar* bar = Child<QScrollBar>(*editor, QStringLiteral("AudioWaveScroll"));
        QVERIFY(bar->isEnabled());
        // After one zoom in: maximum is track minus window (10000 - 5000), value is the view
        // start, the page step 80% of the window and the single step 10%.
        QCOMPARE(bar->maximum(), 5000);
        QCOMPARE(bar->value(), 2500);
        QCOMPARE(bar->pageStep(), 4000);
        QCOMPARE(bar->singleStep(), 500);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // 2500 + 4000 would be 6500, but the value clamps to the maximum 5000.
        QCOMPARE(editor->ViewStartMs(), qint64(5000));
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(editor->ViewStartMs(), qint64(4500));
        QCOMPARE(editor->ViewLengthMs(), qint64(5000));
    }

    // Each row starts from the 2500..7500 window, so +120 means a zoom to 2500 ms or a 1000 ms
    // scroll left, and -120 the opposite; zooming keeps the pointer's quarter position: 3750 -
    // 2500/4 = 3125, while about the centre it is 5000 - 1250 = 3750.
    void wheel_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("overWave");
        QTest::addColumn<int>("clicked");   // 0 none, 1 on the waveform, 2 elsewhere
        QTest::addColumn<int>("delta");
        QTest::addColumn<qint64>("viewStart");
        QTest::addColumn<qint64>("viewLength");
        // From the window 2500..7500; the pointer at 3750 ms (a quarter).
        QTest::newRow("Ctrl over the wave zooms around the pointer")
            << int(Qt::ControlModifier) << true << 0 << 120 << qint64(3125) << qint64(2500);
        // Zooming out to 10000 would put the start at 3750 - 2500 = 1250, but a window as long as
        // the track can only start at 0.
        QTest::newRow("Ctrl wins over Shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << true << 0 << -120
                                              << qint64(0) << qint64(10000);
        QTest::newRow("Shift over the wave scrolls") << int(Qt::ShiftModifier) << true << 0 << 120 << qint64(1500)
                                                     << qint64(5000);
        QTest::newRow("Ctrl outside does nothing") << int(Qt::ControlModifier) << false << 0 << 120 << qint64(2500)
                                                   << qint64(5000);
        QTest::newRow("plain after opening scrolls") << 0 << true << 0 << -120 << qint64(3500) << qint64(5000);
        QTest::newRow("plain after a click on the wave zooms") << 0 << true << 1 << 120 << qint64(3125)
                                                               << qint64(2500);
        QTest::newRow("plain outside after a click on the wave zooms about the centre")
            << 0 << false << 1 << 120 << qint64(3750) << qint64(2500);
        QTest::newRow("plain after a click elsewhere scrolls") << 0 << true << 2 << 120 << qint64(1500)
                                                               << qint64(5000);
    }

    // Every row expects the wheel event to be taken, even where the window does not change.
    void wheel()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, overWave);
        QFETCH(int, clicked);
        QFETCH(int, delta);
        QFETCH(qint64, viewStart);
        QFETCH(qint64, viewLength);
        TShownEditor editor;
        Load(*editor, FTrack);
        // The zoom in gives the wheel room both to scroll and to zoom either way.
        Button(*editor, "AudioZoomIn")->click();
        QWidget* elsewhere = Child<QLabel>(*editor, QStringLiteral("AudioStatus"));
        const QPoint pointer = At(*editor, 3750);
        // A click without a drag leaves the selection alone, so it only sets how a later plain
        // wheel is read.
        if (clicked == 1) {
            Press(Wave(*editor), pointer);
            Release(Wave(*editor), pointer);
        } else if (clicked == 2) {
            Press(elsewhere, QPoint(5, 5));
            Release(elsewhere, QPoint(5, 5));
        }
        // The selection stays whatever the wheel does.
        const qint64 start = StartMs(*editor);
        const bool accepted = overWave ? Wheel(Wave(*editor), pointer, delta, Qt::KeyboardModifiers(modifiers))
                                       : Wheel(elsewhere, QPoint(5, 5), delta, Qt::KeyboardModifiers(modifiers));
        QVERIFY(accepted);
        QCOMPARE(editor->ViewStartMs(), viewStart);
        QCOMPARE(editor->ViewLengthMs(), viewLength);
        QCOMPARE(StartMs(*editor), start);
    }

    void theWheelIsLeftAloneWithoutATrackAndSwallowedDuringADrag()
    {
        TShownEditor editor;
        // With no track loaded the handler reports the wheel as not taken, so it can pass on to
        // other widgets.
        QVERIFY(!editor->HandleWaveMouseWheel(Qt::NoModifier, 120, Wave(*editor)->mapToGlobal(QPoint(50, 50))));
        Load(*editor, FTrack);
        Button(*editor, "AudioZoomIn")->click();
        // The press without a release leaves a drag in progress, during which a Ctrl wheel is
        // taken but the window keeps its 5000 ms length.
        Press(Wave(*editor), At(*editor, 4000));
        QVERIFY(Wheel(Wave(*editor), At(*editor, 4000), 120, Qt::ControlModifier));
        QCOMPARE(editor->ViewLengthMs(), qint64(5000));
    }

    void dragSelectsARangeAfterThreePixels()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(1000, 2000);
        QWidget* wave = Wave(*editor);
        const QPoint from = At(*editor, 6000);
        // A 2 px move stays under the three-pixel threshold, so the press and release are a click
        // and the 1000..2000 selection survives.
        Press(wave, from);
        Drag(wave, from + QPoint(2, 0));
        Release(wave, from + QPoint(2, 0));
        QCOMPARE(StartMs(*editor), qint64(1000));
        QCOMPARE(EndMs(*editor), qint64(2000));

        // Leftwards: from the pointer's time to the press time.
        const TWaveGeometry g = GeometryOf(*editor);
        // Dragging 100 px left still yields start before end: the pointer's time becomes the start
        // and the press time the end.
        Press(wave, from);
        Drag(wave, from - QPoint(100, 0));
        Release(wave, from - QPoint(100, 0));
        QCOMPARE(StartMs(*editor), qint64(g.TimeAtX(from.x() - 100)));
        QCOMPARE(EndMs(*editor), qint64(g.TimeAtX(from.x())));
    }

    void markersAreGrabbedWithinSevenPixels()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(3000, 7000);
        QWidget* wave = Wave(*editor);
        const QPoint marker = At(*editor, 3000);
        // Seven pixels from the marker still grabs it (resize cursor); eight falls outside and
        // shows the cross.
        Hover(wave, marker + QPoint(7, 0));
        QCOMPARE(wave->cursor().shape(), Qt::SizeHorCursor);
        Hover(wave, marker + QPoint(8, 0));
        QCOMPARE(wave->cursor().shape(), Qt::CrossCursor);

        // Grabbed 5 px to its right, the marker keeps that distance.
        const TWaveGeometry g = GeometryOf(*editor);
        // The grab point's time is later than the marker, so offset is negative, and after the
        // drag the start sits that many milliseconds before the pointer's time, keeping the 5 px
        // gap.
        const qint64 offset = 3000 - qint64(g.TimeAtX(marker.x() + 5));
        Press(wave, marker + QPoint(5, 0));
        QCOMPARE(wave->cursor().shape(), Qt::SizeHorCursor);
        Drag(wave, marker + QPoint(45, 0));
        Release(wave, marker + QPoint(45, 0));
        QCOMPARE(StartMs(*editor), qint64(g.TimeAtX(marker.x() + 45)) + offset);
        QCOMPARE(EndMs(*editor), qint64(7000));
        // Released 5 px beside the moved marker: still over it.
        QCOMPARE(wave->cursor().shape(), Qt::SizeHorCursor);
    }

    void markersOnOneXAreToldApartBySide()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        QWidget* wave = Wave(*editor);
        editor->SelectRange(5000, 5000);
        const QPoint both = At(*editor, 5000);
        // With both markers at one x, a press 2 px to the left grabs the start, so dragging left
        // moves only the start; 2 px to the right grabs the end.
        Press(wave, both - QPoint(2, 0));
        Drag(wave, both - QPoint(60, 0));
        Release(wave, both - QPoint(60, 0));
        QVERIFY(StartMs(*editor) < 5000);
        QCOMPARE(EndMs(*editor), qint64(5000));

        editor->SelectRange(5000, 5000);
        Press(wave, both + QPoint(2, 0));
        Drag(wave, both + QPoint(60, 0));
        Release(wave, both + QPoint(60, 0));
        QCOMPARE(StartMs(*editor), qint64(5000));
        QVERIFY(EndMs(*editor) > 5000);
    }

    void theStartStopsOneMillisecondBeforeTheEnd()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(2000, 6000);
        QWidget* wave = Wave(*editor);
        // Dragging the start to 9000 past the 6000 end clamps it to 6000 - 1 = 5999, and the end
        // does not move.
        Press(wave, At(*editor, 2000));
        Drag(wave, At(*editor, 9000));
        Release(wave, At(*editor, 9000));
        QCOMPARE(StartMs(*editor), qint64(5999));
        QCOMPARE(EndMs(*editor), qint64(6000));
    }

    void autoScrollCarriesTheEndMarkerToTheTracksEnd()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        // Within 2500..7500 the last tenth is 7000..7500, so 7300 is inside the auto-scroll zone.
        Button(*editor, "AudioZoomIn")->click();   // 2500 .. 7500
        editor->SelectRange(3000, 6000);
        QWidget* wave = Wave(*editor);
        QTimer* timer = Child<QTimer>(*editor, QStringLiteral("AudioMarkerScrollTimer"));
        const QPoint zone = At(*editor, 7300);     // in the last tenth
        // The system pointer is placed in the zone as well as the synthetic drag event.
        QCursor::setPos(wave->mapToGlobal(zone));
        Press(wave, At(*editor, 6000));
        Drag(wave, zone);
        QVERIFY(timer->isActive());
        // The marker stops at the zone's border while the window moves.
        QCOMPARE(EndMs(*editor), qint64(7000));
        // The window scrolls until its start reaches 10000 - 5000 = 5000, the last position, and
        // the timer then stops by itself.
        QTRY_COMPARE_WITH_TIMEOUT(editor->ViewStartMs(), qint64(5000), 10000);
        QTRY_VERIFY(!timer->isActive());
        QVERIFY(EndMs(*editor) >= 9500);
        // Within S(8) of the right edge at the track's end: the last millisecond.
        const QPoint edge(wave->width() - 4, zone.y());
        // A drag this near the right edge while the window shows the track's end puts the end
        // marker on 10000.
        Drag(wave, edge);
        QCOMPARE(EndMs(*editor), qint64(10000));
        Release(wave, edge);
    }

    void arrowKeysMoveTheChosenMarker()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(2000, 8000);
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.Editor.get()));
        // Tab from the last zoom button reaches the waveform, which names the
        // marker the keys move.
        Button(*editor, "AudioZoomSelection")->setFocus(Qt::TabFocusReason);
        // Tab from the last zoom button gives the waveform focus, which chooses the start marker,
        // as the status line shows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* wave = Wave(*editor);
        QCOMPARE(QApplication::focusWidget(), wave);
        QCOMPARE(Status(*editor), QStringLiteral("Начало: 00:00:02.000"));

        // One key, pressed Times times, and the start, end and status text expected afterwards.
        struct TStep
        {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            int Times;
            qint64 Start;
            qint64 End;
            const char* Status;
        };
        // Plain arrows move the chosen marker by 10 ms and Shift arrows by 1000 ms, End and Home
        // choose the end or start marker, and four Shift steps from 7000 or 3000 clamp at 10000 or
        // 0.
        const TStep steps[] = {
            {Qt::Key_Right, Qt::NoModifier, 1, 2010, 8000, "Начало: 00:00:02.010"},
            {Qt::Key_Right, Qt::ShiftModifier, 1, 3010, 8000, "Начало: 00:00:03.010"},
            {Qt::Key_Left, Qt::NoModifier, 1, 3000, 8000, "Начало: 00:00:03.000"},
            {Qt::Key_End, Qt::NoModifier, 1, 3000, 8000, "Конец: 00:00:08.000"},
            {Qt::Key_Left, Qt::ShiftModifier, 1, 3000, 7000, "Конец: 00:00:07.000"},
            // At the track's end the end marker stops.
            {Qt::Key_Right, Qt::ShiftModifier, 4, 3000, 10000, "Конец: 00:00:10.000"},
            {Qt::Key_Home, Qt::NoModifier, 1, 3000, 10000, "Начало: 00:00:03.000"},
            {Qt::Key_Left, Qt::ShiftModifier, 4, 0, 10000, "Начало: 00:00:00.000"},
        };
        for (const TStep& step : steps) {
            for (int i = 0; i < step.Times; ++i)
                QTest::keyClick(wave, step.Key, step.Modifiers);
            QCOMPARE(StartMs(*editor), step.Start);
            QCOMPARE(EndMs(*editor), step.End);
            QCOMPARE(Status(*editor), QString::fromUtf8(step.Status));
        }
        // The start stops 1 ms before the end, as when dragged.
        editor->SelectRange(5000, 5030);
        // Five steps of 10 ms from 5000 would reach 5050, but the start stops at 5030 - 1 = 5029.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(wave, Qt::Key_Right);
        QCOMPARE(StartMs(*editor), qint64(5029));
        QCOMPARE(QApplication::focusWidget(), wave);
        // Moving markers by keys starts no operation in the document.
        QCOMPARE(editor->Document().Operation(), aoNone);
    }

    void aMarkerMovedByKeysStaysInSight()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        Button(*editor, "AudioZoomIn")->click();   // 2500 .. 7500
        editor->SelectRange(3000, 7000);
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.Editor.get()));
        // A click on the end marker chooses it and leaves the focus with the
        // panel, where the keys move it as well.
        QTest::mouseClick(Wave(*editor), Qt::LeftButton, {}, At(*editor, 7000));
        QCOMPARE(QApplication::focusWidget(), editor.Editor.get());
        QTest::keyClick(editor.Editor.get(), Qt::Key_Right, Qt::ShiftModifier);
        // 7000 + 1000 = 8000 lies past the window end 7500, so the window scrolls to bring it into
        // sight without changing its 5000 ms length.
        QCOMPARE(EndMs(*editor), qint64(8000));
        QVERIFY2(editor->ViewStartMs() + editor->ViewLengthMs() >= 8000, qPrintable(QString::number(editor->ViewStartMs())));
        QCOMPARE(editor->ViewLengthMs(), qint64(5000));
        QTest::keyClick(editor.Editor.get(), Qt::Key_Left);
        QCOMPARE(EndMs(*editor), qint64(7990));
        QCOMPARE(Status(*editor), QStringLiteral("Конец: 00:00:07.990"));
    }

    void leavingTheWaveEndsTheDrag()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        Button(*editor, "AudioZoomIn")->click();
        editor->SelectRange(3000, 6000);
        QWidget* wave = Wave(*editor);
        QTimer* timer = Child<QTimer>(*editor, QStringLiteral("AudioMarkerScrollTimer"));
        QCursor::setPos(wave->mapToGlobal(At(*editor, 7300)));
        Press(wave, At(*editor, 6000));
        Drag(wave, At(*editor, 7300));
        QVERIFY(timer->isActive());
        // Moving below the waveform's bottom ends the drag: the auto-scroll timer stops and later
        // moves over the waveform leave the end marker where it was.
        Drag(wave, QPoint(wave->width() / 2, wave->height() + 20));
        QVERIFY(!timer->isActive());
        const qint64 end = EndMs(*editor);
        Drag(wave, At(*editor, 4000));
        QCOMPARE(EndMs(*editor), end);
        QCOMPARE(wave->cursor().shape(), Qt::CrossCursor);
    }
};

QTEST_MAIN(TestEditorNavigation)
#include "tst_editor_navigation.moc"
