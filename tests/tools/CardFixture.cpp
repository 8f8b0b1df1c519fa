// Test cards and the kv3card runner.

#include "CardFixture.h"

#include "tests/SilentAudio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace CardFixture {

using namespace Kv3Binary;

// Starts the program at KV3CARD_PATH with the given environment and blocks for up to 60 seconds;
// stdout and stderr are read only after it has exited, and are decoded as UTF-8.
TRun RunKv3Card(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(KV3CARD_PATH, arguments);
    TRun run;
    // A timeout or a crash returns the default TRun: ExitCode -1 and empty text. A caller's
    // exit-code comparison then fails instead of hanging or reading partial output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TBytes DayImage(const TScheduleItems& zone1, const TScheduleItems& zone2)
{
    TBytes image = NewDayImage();
    // The save time is stamped with the fixed value 0 before both zones are encoded.
    StampSaveTime(image, 0);
    EncodeZone(image, 0, zone1);
    EncodeZone(image, 1, zone2);
    return image;
}

TBytes RichDayImage()
{
    TScheduleJob start = Job(8, 0, "bell.mp3", 1);
    start.Relays[0] = {6, 5};
    start.Relays[4] = {3, 0};
    TScheduleJob end = Job(8, 45, "перемена.wav", 2);
    end.Second = 30;
    end.Relays[1] = {2, 0};
    // A job with no music name and media code 3, holding a relay at index 1.
    TScheduleJob stop = Job(15, 0, {}, 3);
    stop.Relays[1] = {4, 0};
    // Media 7 is no code the editor writes, but validation lets it pass.
    return DayImage({Event(stop), Lesson(start, end), Event(Job(7, 50, "bell.mp3", 7))},
                    {Lesson(Job(9, 0, "bell.mp3", 1), Job(9, 40, "bell.mp3", 1))});
}

void WriteBytes(const QString& fileName, const TBytes& bytes)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(fileName));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

void WriteText(const QString& fileName, const QByteArray& text)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(fileName));
    file.write(text);
}

QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void MakeCleanCard(const QString& root)
{
    QDir dir(root);
    dir.mkpath("KV_SCHED");
    dir.mkpath("KV_SETNG");
    dir.mkpath("KV_MUSIC");
    // Days 0 to 7 make eight files. Day 6 alone keeps the blank NewDayImage; the other seven carry
    // the rich day.
    for (int day = 0; day < 8; ++day)
        WriteBytes(dir.filePath(QString("KV_SCHED/DAY%1.BIN").arg(day)),
                   BuildDayFile(day == 6 ? NewDayImage() : RichDayImage()));
    WriteBytes(dir.filePath("KV_SETNG/STNG.BIN"),
               BuildSettingsFile(RichSettingsImage(), TKv3FirmwareFormat::ffSeptember2026));
    WriteText(dir.filePath("KV_MUSIC/bell.mp3"), SilentAudio::Mp3());
    WriteText(dir.filePath("KV_MUSIC/перемена.wav"), SilentAudio::Wav());
    // Codes 1 and 2 list exactly the two files written into KV_MUSIC above. These are the names
    // RichDayImage gives its media 1 and 2 jobs.
    WriteMusicListFile(dir.filePath("MUSIC.TXT"), {{1, "bell.mp3"}, {2, "перемена.wav"}});
}

} // namespace CardFixture
