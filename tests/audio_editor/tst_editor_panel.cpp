// The editor panel itself: its controls, their layout on the real widgets,
// rescaling, the waveform's picture read back pixel by pixel, the layer
// caches, and the work folder's end with the panel.

#include "EditorTestSupport.h"

#include "audio_editor/WaveGeometry.h"

#include <QDir>
#include <QScopeGuard>
#include <QScrollArea>
#include <QtTest>

using namespace EditorTest;

namespace {

const QColor White(255, 255, 255);
const QColor Selection(223, 242, 227);
const QColor WaveColour(68, 112, 105);
const QColor MarkerColour(42, 131, 67);
const QColor EnvelopeColour(179, 126, 36);

TWaveGeometry GeometryOf(TAudioEditor& editor)
{
    return {Wave(editor)->width(), Wave(editor)->height(), editor.LayoutPPI(), editor.ViewStartMs(),
            editor.ViewLengthMs()};
}

} // namespace

class TestEditorPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FTrack;   // 10 s square wave at half level

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FTrack = WriteSquareWav(FDir.path(), QStringLiteral("square.wav"), 10);
    }

    void controlsCarryTheirNamesCaptionsAndRanges()
    {
        TShownEditor editor;
        const std::pair<const char*, const char*> buttons[] = {
            {"AudioOpen", "Открыть файл..."}, {"AudioChoose", "Выбрать файл"}, {"AudioPlay", "Слушать фрагмент"},
            {"AudioLoop", "Циклически"},      {"AudioStop", "Стоп"},           {"AudioSelectAll", "Весь трек"},
            {"AudioSave", "Сохранить фрагмент..."}, {"AudioCancel", "Отмена обработки"},
            {"AudioZoomOut", "-"}, {"AudioZoomIn", "+"}, {"AudioZoomFit", "Вписать"}, {"AudioZoomSelection", "Выделение"}};
        for (const auto& [name, caption] : buttons)
            QCOMPARE(Button(*editor, name)->text(), QString::fromUtf8(caption));
        QVERIFY(Button(*editor, "AudioLoop")->isCheckable());
        QCOMPARE(Button(*editor, "AudioZoomSelection")->toolTip(), QStringLiteral("Показать выделенный фрагмент"));
        QCOMPARE(Wave(*editor)->toolTip(), QStringLiteral("Звуковая дорожка"));
        QCOMPARE(Child<QLabel>(*editor, QStringLiteral("AudioFile"))->text(), QStringLiteral("Файл не открыт"));
        QCOMPARE(Child<QLabel>(*editor, QStringLiteral("AudioZoomLabel"))->text(), QStringLiteral("1x"));
        for (QLineEdit* edit : {StartEdit(*editor), EndEdit(*editor)}) {
            QCOMPARE(edit->text(), QStringLiteral("00:00:00.000"));
            edit->clear();
            // A missing digit shows as "_", the separators stay.
            QCOMPARE(edit->displayText(), QStringLiteral("__:__:__.___"));
        }
        for (QSpinBox* edit : {FadeIn(*editor), FadeOut(*editor)}) {
            QCOMPARE(edit->minimum(), 0);
            QCOMPARE(edit->maximum(), 3600);
            QCOMPARE(edit->value(), 0);
        }
        QVERIFY(editor->findChild<QTimer*>(QStringLiteral("AudioMarkerScrollTimer")));
        QCOMPARE(PollTimer(*editor)->interval(), 50);
        // Empty: open and choose and loop, nothing else.
        QVERIFY(Button(*editor, "AudioOpen")->isEnabled());
        QVERIFY(Button(*editor, "AudioChoose")->isEnabled());
        QVERIFY(Button(*editor, "AudioLoop")->isEnabled());
        for (const char* name : {"AudioPlay", "AudioStop", "AudioSelectAll", "AudioSave", "AudioCancel"})
            QVERIFY2(!Button(*editor, name)->isEnabled(), name);
        QVERIFY(!PollTimer(*editor)->isActive());
    }

    void fieldsStandInColumnsAndRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("560: two by two") << 560 << 2;
        QTest::newRow("880: one row of four") << 880 << 4;
    }

    void fieldsStandInColumnsAndRows()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        TShownEditor editor(QSize(width, 700));
        const QWidget* box = Child<QScrollArea>(*editor, QStringLiteral("AudioScroll"))->viewport();
        QCOMPARE(box->width(), width);
        // The content fills the box exactly, so no vertical scroll bar.
        QCOMPARE(Child<QWidget>(*editor, QStringLiteral("AudioContent"))->height(), box->height());
        for (int j = 0; j < 4; ++j) {
            const QRect field = Child<QWidget>(*editor, QStringLiteral("AudioField%1").arg(j))->geometry();
            QCOMPARE(field.width(), 200);
            QCOMPARE(field.left(), 12 + 212 * (j % columns));
        }
        const int fieldTop = Child<QWidget>(*editor, QStringLiteral("AudioField0"))->y();
        QCOMPARE(Child<QWidget>(*editor, QStringLiteral("AudioField3"))->y(), fieldTop + 62 * (3 / columns));
        QCOMPARE(Wave(*editor)->geometry().topLeft(), QPoint(12, 8));
        QCOMPARE(Wave(*editor)->width(), width - 24);
    }

    void toolbarWrapsAndKeepsThePairTogether()
    {
        TShownEditor editor(QSize(1400, 500));
        QWidget* toolbar = Child<QWidget>(*editor, QStringLiteral("AudioToolbar"));
        QCOMPARE(toolbar->height(), 8 + 36);
        for (int width : {900, 600, 400, 250}) {
            editor->resize(width, 500);
            QCOMPARE(Button(*editor, "AudioLoop")->y(), Button(*editor, "AudioPlay")->y());
            const int rows = (toolbar->height() - 44) / 34 + 1;
            QCOMPARE(toolbar->height(), 8 + 34 * (rows - 1) + 36);
            QVERIFY(rows > 1);
        }
    }

    void rescaleMultipliesEveryLength()
    {
        TShownEditor editor(QSize(900, 600));
        editor->ChangeScale(144, 96);
        QCOMPARE(editor->LayoutPPI(), 144);
        QCOMPARE(Wave(*editor)->geometry().topLeft(), QPoint(18, 12));
        QCOMPARE(Child<QWidget>(*editor, QStringLiteral("AudioField0"))->width(), 300);
        QCOMPARE(Button(*editor, "AudioOpen")->geometry().topLeft(), QPoint(12, 12));
        QCOMPARE(Button(*editor, "AudioOpen")->height(), 42);
    }

    void withoutATrackTheViewSaysSo()
    {
        TShownEditor editor;
        const QImage shot = Shot(*editor);
        const qreal r = shot.devicePixelRatio();
        // White, with grey text starting at (12, 12).
        QCOMPARE(shot.pixelColor(int(4 * r), int(4 * r)), White);
        QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), White);
        bool text = false;
        for (int y = int(12 * r); y < int(30 * r); ++y)
            for (int x = int(12 * r); x < int(60 * r); ++x)
                text = text || shot.pixelColor(x, y) != White;
        QVERIFY(text);
        for (int x = 0; x < int(11 * r); ++x)
            QCOMPARE(shot.pixelColor(x, int(20 * r)), White);
    }

    void sceneShowsSelectionMarkersAndEnvelope()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        QCOMPARE(editor->Document().DurationMs(), qint64(10000));
        editor->SelectRange(2000, 7000);
        FadeIn(*editor)->setValue(1);
        FadeOut(*editor)->setValue(2);
        const QImage shot = Shot(*editor);
        const TWaveGeometry g = GeometryOf(*editor);
        const int top = 8;
        const int quarterY = top + g.PlotHeight() / 8;   // above the wave, below the top edge
        // The selection strip is light green between the markers, white outside.
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(4500), quarterY), Selection, 0));
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(1000), quarterY), White, 0));
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(8000), quarterY), White, 0));
        // Both markers, full height.
        for (qint64 t : {qint64(2000), qint64(7000)})
            for (int y : {top + 2, g.CentreY(), top + g.PlotHeight() - 2})
                QVERIFY(ColourNear(shot, QPointF(g.XAtTime(t), y), MarkerColour));
        // The envelope: on the top edge between the fades, on the centre line
        // at the markers, half way up half way through the fade-in.
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(4000), top), EnvelopeColour));
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(2500), (top + g.CentreY()) / 2.0), EnvelopeColour));
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(6000), (top + g.CentreY()) / 2.0), EnvelopeColour));
        // The wave, in device pixels: half level reaches half of the plot's
        // half height less S(4).
        const qreal r = shot.devicePixelRatio();
        const int x = qRound(g.XAtTime(1000) * r);
        const int bar = int(RoundEven((g.PlotHeight() / 2 - 4) * r * 0.5));
        const int centre = qRound(g.CentreY() * r);
        QCOMPARE(shot.pixelColor(x, centre - bar), WaveColour);
        QCOMPARE(shot.pixelColor(x, centre + bar - 1), WaveColour);
        QCOMPARE(shot.pixelColor(x, centre - bar - 1), White);
    }

    void gridLinesStandAtTheQuarters()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        const TWaveGeometry g = GeometryOf(*editor);
        const QImage shot = Shot(*editor);
        const QColor grid(216, 216, 216);
        // A wide view: four intervals, lines at the window's quarters, drawn
        // over the selection colour above the wave; none between them.
        for (qint64 t : {qint64(2500), qint64(5000), qint64(7500)})
            QVERIFY(ColourNear(shot, QPointF(g.XAtTime(t), 12), grid, 1));
        QVERIFY(!ColourNear(shot, QPointF(g.XAtTime(3750), 12), grid, 3));
    }

    void envelopeNeedsRoomForBothFades()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(1000, 5000);   // 4 s: fades of 2 and 3 s do not fit
        FadeIn(*editor)->setValue(2);
        FadeOut(*editor)->setValue(3);
        // The field check refuses them; the envelope is not drawn.
        QCOMPARE(Status(*editor), QStringLiteral("Сумма нарастания и затухания не должна превышать длину фрагмента"));
        const TWaveGeometry g = GeometryOf(*editor);
        const QImage shot = Shot(*editor);
        for (int x = g.XAtTime(1000) + 3; x < g.XAtTime(5000) - 3; x += 5)
            QVERIFY(!ColourNear(shot, QPointF(x, 8), EnvelopeColour, 1));
    }

    void markerOutsideTheWindowIsNotDrawn()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(1000, 6000);
        // Window 3000..8000 through "+" around the centre 5000 … then the
        // selection starts before it: the strip starts at the plot's edge.
        Button(*editor, "AudioZoomIn")->click();
        QCOMPARE(editor->ViewStartMs(), qint64(2500));
        const TWaveGeometry g = GeometryOf(*editor);
        const QImage shot = Shot(*editor);
        QVERIFY(ColourNear(shot, QPointF(8 + 3, 20), Selection, 0));
        QVERIFY(!ColourNear(shot, QPointF(8, 20), MarkerColour, 1));
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(6000), 20), MarkerColour));
    }

    void layersAreNotRedrawnForTheScene()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        Shot(*editor);
        const int layers = editor->BackgroundDrawCount();
        const int fetches = editor->PeakFetchCount();
        const int scenes = editor->OverlayDrawCount();
        QVERIFY(layers > 0);
        QCOMPARE(fetches, 1);

        // A plain repaint recomposes nothing.
        Wave(*editor)->repaint();
        QCOMPARE(editor->OverlayDrawCount(), scenes);
        // A fade or a marker only recomposes the scene.
        FadeIn(*editor)->setValue(1);
        Wave(*editor)->repaint();
        editor->SelectRange(500, 9000);
        Wave(*editor)->repaint();
        QCOMPARE(editor->BackgroundDrawCount(), layers);
        QCOMPARE(editor->PeakFetchCount(), fetches);
        QCOMPARE(editor->OverlayDrawCount(), scenes + 2);

        // A new window redraws the layers and fetches peaks once.
        Button(*editor, "AudioZoomIn")->click();
        Wave(*editor)->repaint();
        Wave(*editor)->repaint();
        QCOMPARE(editor->BackgroundDrawCount(), layers + 1);
        QCOMPARE(editor->PeakFetchCount(), fetches + 1);
        // So does a rescale, which keeps the window's peaks only when the
        // plot keeps its width.
        editor->ChangeScale(144, 96);
        Wave(*editor)->repaint();
        QCOMPARE(editor->BackgroundDrawCount(), layers + 2);
    }

    void anUnreadableTrackIsReportedOncePerFailure()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        Shot(*editor);
        const int drawn = editor->BackgroundDrawCount();
        const QString pcm = editor->Document().PCMFile();
        const QString away = pcm + QStringLiteral(".away");
        auto repaintFiveTimes = [&] {
            for (int i = 0; i < 5; ++i)
                Wave(*editor)->repaint();
            QCoreApplication::processEvents();
        };

        // The decoded track is gone: a new window cannot read its peaks.
        QVERIFY(QFile::rename(pcm, away));
        Button(*editor, "AudioZoomIn")->click();
        repaintFiveTimes();
        QCOMPARE(editor.Dialogs.Errors.size(), 1);
        QVERIFY2(editor.Dialogs.Errors[0].startsWith(QStringLiteral("Не удалось прочитать ") + pcm),
                 qPrintable(editor.Dialogs.Errors[0]));
        QCOMPARE(editor->BackgroundDrawCount(), drawn);

        // Back again: the next paint draws it and says nothing.
        QVERIFY(QFile::rename(away, pcm));
        repaintFiveTimes();
        QCOMPARE(editor.Dialogs.Errors.size(), 1);
        QCOMPARE(editor->BackgroundDrawCount(), drawn + 1);

        // Gone once more: a new failure, told once more.
        QVERIFY(QFile::rename(pcm, away));
        Button(*editor, "AudioZoomOut")->click();
        repaintFiveTimes();
        QCOMPARE(editor.Dialogs.Errors.size(), 2);
        QVERIFY(QFile::rename(away, pcm));
    }

    void anUnreadableTrackShowsTheWindowItsZoomNames()
    {
        // The peaks of a new window cannot be read: the view shows that
        // window's markers on an empty plot, not the old window's wave,
        // while the zoom factor names the new one.
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(3000, 4000);
        const QImage before = Shot(*editor);
        QVERIFY(ColourNear(before, QPointF(GeometryOf(*editor).XAtTime(3000), GeometryOf(*editor).CentreY() - 20),
                           MarkerColour, 1));
        const QString pcm = editor->Document().PCMFile();
        const QString away = pcm + QStringLiteral(".away");
        QVERIFY(QFile::rename(pcm, away));
        const auto restore = qScopeGuard([&] { QFile::rename(away, pcm); });
        Button(*editor, "AudioZoomIn")->click();
        Wave(*editor)->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(editor.Dialogs.Errors.size(), 1);
        QCOMPARE(Child<QLabel>(*editor, QStringLiteral("AudioZoomLabel"))->text(), QStringLiteral("2x"));
        QCOMPARE(editor->ViewStartMs(), qint64(2500));

        const QImage shot = Shot(*editor);
        const TWaveGeometry g = GeometryOf(*editor);
        const qreal y = g.CentreY() - 20;
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(3000), y), MarkerColour, 1));
        QVERIFY(ColourNear(shot, QPointF(g.XAtTime(4000), y), MarkerColour, 1));
        for (int row = 0; row < shot.height(); ++row)
            for (int column = 0; column < shot.width(); ++column)
                QVERIFY2(shot.pixelColor(column, row).rgb() != WaveColour.rgb(),
                         qPrintable(QStringLiteral("wave at %1, %2").arg(column).arg(row)));
        QCOMPARE(editor.Dialogs.Errors.size(), 1);
    }

    void tabReachesEveryControlInOrder()
    {
        // Zoomed in and playing, so that every control but "Отмена обработки"
        // (only while something runs) is on.
        TShownEditor editor;
        Load(*editor, FTrack);
        Button(*editor, "AudioZoomIn")->click();
        Button(*editor, "AudioLoop")->click();
        Button(*editor, "AudioPlay")->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.Editor.get()));
        Button(*editor, "AudioOpen")->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < 19; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The toolbar as it flows, the waveform, the scroll bar under it, the
        // fields, the loudness box, and round again.
        QCOMPARE(visited, QStringList({"AudioOpen", "AudioChoose", "AudioPlay", "AudioLoop", "AudioStop",
                                       "AudioSelectAll", "AudioSave", "AudioZoomOut", "AudioZoomIn", "AudioZoomFit",
                                       "AudioZoomSelection", "AudioWave", "AudioWaveScroll", "AudioStart", "AudioEnd",
                                       "AudioFadeIn", "AudioFadeOut", "AudioEvenLoudness", "AudioOpen"}));
    }

    void layersHaveTheViewsDevicePixels()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        const QImage shot = Shot(*editor);
        const qreal ratio = Wave(*editor)->devicePixelRatioF();
        QCOMPARE(shot.size(), Wave(*editor)->size() * ratio);
        // One bar per device column: no white gaps between neighbouring
        // columns at the centre line.
        const int y = qRound(GeometryOf(*editor).CentreY() * ratio);
        for (int x = qRound(20 * ratio); x < qRound(60 * ratio); ++x)
            QCOMPARE(shot.pixelColor(x, y), WaveColour);
    }

    void destroyingThePanelRemovesItsWorkFolder()
    {
        QString folder;
        {
            TShownEditor editor;
            Load(*editor, FTrack);
            folder = editor->Document().WorkFolder();
            QVERIFY(QFileInfo(folder).isDir());
        }
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_MAIN(TestEditorPanel)
#include "tst_editor_panel.moc"
