// The music page's loudness: the column "Громкость" filled in the
// background by the bundled ffmpeg with progress in the status line, the
// values as the system's ffmpeg measures them, files far from the target
// marked, the target kept in the editor's settings, and the cache in the
// user's cache folder that spares a second load any measuring.

#include "MusicTestSupport.h"

#include "audio_engine/AudioLoudness.h"
#include "audio_engine/TestAudio.h"

#include <QDoubleSpinBox>
#include <QTemporaryDir>

using namespace TestCard;
using namespace TestMusic;

namespace {

constexpr int LoudnessColumn = 2;

QLabel* Progress(const TMainForm& form)
{
    return Child<QLabel>(form, QStringLiteral("LoudnessProgress"));
}

// The loudness cell of the row showing name.
QTableWidgetItem* LoudnessCell(const TMainForm& form, const QString& name)
{
    QTableWidget* grid = MusicGrid(form);
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 1) && grid->item(row, 1)->text() == name)
            return grid->item(row, LoudnessColumn);
    return nullptr;
}

QString CellText(const TMainForm& form, const QString& name)
{
    const QTableWidgetItem* cell = LoudnessCell(form, name);
    return cell ? cell->text() : QString();
}

bool Marked(const TMainForm& form, const QString& name)
{
    const QTableWidgetItem* cell = LoudnessCell(form, name);
    return cell && cell->background().style() != Qt::NoBrush;
}

} // namespace

class TestMusicLoudness : public QObject
{
    Q_OBJECT

    QTemporaryDir FRoot;
    QTemporaryDir FCache;
    QTemporaryDir FConfig;
    QString FQuiet;  // about -40 LUFS
    QString FNear;   // about -17 LUFS
    QString FBroken; // no audio

private slots:
    void initTestCase()
    {
        QVERIFY(FRoot.isValid() && FCache.isValid() && FConfig.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(FCache.path()));
        // The target this test sets must not be what its next run starts from.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfig.path()));
        const QString folder = MusicFolder(FRoot.path());
        QDir().mkpath(folder);
        FQuiet = folder + "/тихий.wav";
        TestAudio::WriteWav(FQuiet, TestAudio::SteppedTone(6 * 44100, 0.012));
        FNear = folder + "/звонок.wav";
        TestAudio::WriteWav(FNear, TestAudio::SteppedTone(6 * 44100, 0.17));
        FBroken = folder + "/broken.mp3";
        WriteFile(FBroken, "not audio at all");
        WriteMusicList(FRoot.path(), {{1, "тихий.wav"}, {1, "звонок.wav"}, {1, "broken.mp3"}, {2, "flash.mp3"}});
    }

    void measuredInTheBackgroundAndMarked()
    {
        TScriptedDialogs dialogs;
        auto form = ShownForm(dialogs, FRoot.path());
        ShowPage(*form, QStringLiteral("MusicTab"));
        // Started at once, the window not held: progress shows, the cells
        // wait.
        QCOMPARE(Progress(*form)->text(), QStringLiteral("Измерение громкости: 0 из 3"));
        QCOMPARE(CellText(*form, "тихий.wav"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(Progress(*form)->text(), QString(), 60000);

        const QString quiet = LoudnessText(TestAudio::FfmpegLoudness(FQuiet).Integrated);
        const QString near = LoudnessText(TestAudio::FfmpegLoudness(FNear).Integrated);
        QCOMPARE(CellText(*form, "тихий.wav"), quiet);
        QCOMPARE(CellText(*form, "звонок.wav"), near);
        QVERIFY(quiet.startsWith(QChar(0x2212)) && quiet.endsWith(" LUFS") && quiet.contains(','));
        QCOMPARE(CellText(*form, "broken.mp3"), QStringLiteral("не измерено"));
        QVERIFY(LoudnessCell(*form, "broken.mp3")->toolTip().startsWith("Не удалось измерить громкость: "));
        QCOMPARE(CellText(*form, "flash.mp3"), QString()); // not in KV_MUSIC
        // The default target is -16 LUFS: the quiet file is marked, the
        // other is within 3 LU.
        QVERIFY(Marked(*form, "тихий.wav"));
        QVERIFY(LoudnessCell(*form, "тихий.wav")->toolTip().contains("Тише целевой"));
        QVERIFY(!Marked(*form, "звонок.wav"));
        // The status line still tells what the last command did.
        QVERIFY(!form->StatusText().startsWith("Измерение"));

        // A new target moves the marks and is kept in the editor's own
        // settings, for the next window.
        auto* target = Child<QDoubleSpinBox>(*form, QStringLiteral("LoudnessTargetEdit"));
        QCOMPARE(target->value(), -16.0);
        target->setValue(-39);
        QVERIFY(!Marked(*form, "тихий.wav"));
        QVERIFY(Marked(*form, "звонок.wav"));
        QVERIFY(LoudnessCell(*form, "звонок.wav")->toolTip().contains("Громче целевой"));
        QVERIFY(dialogs.Errors.isEmpty());
    }

    // The second load of the card measures nothing again: the cells are
    // filled from the cache as the page is shown, without the event loop
    // having run once, and no progress shows.
    void aSecondLoadMeasuresNothing()
    {
        QVERIFY(QFileInfo::exists(FCache.filePath("kv3/Kv3ScheduleEditor/loudness.json")));
        TScriptedDialogs dialogs;
        auto form = ShownForm(dialogs, FRoot.path());
        ShowPage(*form, QStringLiteral("MusicTab"));
        QCOMPARE(Child<QDoubleSpinBox>(*form, QStringLiteral("LoudnessTargetEdit"))->value(), -39.0);
        QCOMPARE(CellText(*form, "тихий.wav"), LoudnessText(TestAudio::FfmpegLoudness(FQuiet).Integrated));
        QCOMPARE(CellText(*form, "звонок.wav"), LoudnessText(TestAudio::FfmpegLoudness(FNear).Integrated));
        // Only the file that could not be measured is tried again.
        QCOMPARE(Progress(*form)->text(), QStringLiteral("Измерение громкости: 0 из 1"));
        QTRY_COMPARE_WITH_TIMEOUT(Progress(*form)->text(), QString(), 60000);

        // A file changed on the card is measured again; the one that could
        // not be measured, unchanged, is not tried again in this window.
        TestAudio::WriteWav(FNear, TestAudio::SteppedTone(4 * 44100, 0.5));
        Button(*form, QStringLiteral("Загрузить"))->click();
        QCOMPARE(Progress(*form)->text(), QStringLiteral("Измерение громкости: 0 из 1"));
        QTRY_COMPARE_WITH_TIMEOUT(Progress(*form)->text(), QString(), 60000);
        QCOMPARE(CellText(*form, "звонок.wav"), LoudnessText(TestAudio::FfmpegLoudness(FNear).Integrated));
    }
};

QTEST_MAIN(TestMusicLoudness)
#include "tst_music_loudness.moc"
