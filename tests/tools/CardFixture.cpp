// Test cards and the kv3card runner.

#include "CardFixture.h"

#include "tests/SilentAudio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace CardFixture {

using namespace Kv3Binary;

TRun RunKv3Card(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(KV3CARD_PATH, arguments);
    TRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TScheduleJob Job(int hour, int minute, const QString& music, int media)
{
    TScheduleJob job;
    job.Hour = hour;
    job.Minute = minute;
    job.Music = music;
    job.MediaType = media;
    return job;
}

TScheduleItem Lesson(const TScheduleJob& start, const TScheduleJob& end)
{
    return {true, start, end};
}

TScheduleItem Single(const TScheduleJob& job)
{
    return {false, job, TScheduleJob{}};
}

TBytes DayImage(const TScheduleItems& zone1, const TScheduleItems& zone2)
{
    TBytes image = NewDayImage();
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
    TScheduleJob stop = Job(15, 0, {}, 3);
    stop.Relays[1] = {4, 0};
    // Media 7 is no code the editor writes, but validation lets it pass.
    return DayImage({Single(stop), Lesson(start, end), Single(Job(7, 50, "bell.mp3", 7))},
                    {Lesson(Job(9, 0, "bell.mp3", 1), Job(9, 40, "bell.mp3", 1))});
}

TBytes RichSettingsImage()
{
    TBytes image = NewSettingsImage();
    StampSaveTime(image, 0);
    WriteRangeField(image, SettingsRange::Timezone, -3);
    WriteRangeField(image, SettingsRange::SoundVolume, 7);
    WriteRangeField(image, SettingsRange::EncoderDivider, 3);
    WriteRangeField(image, SettingsRange::LcdBrightness, 8);
    WriteRangeField(image, SettingsRange::SlwBrightness, 2);
    WriteRangeField(image, SettingsRange::AudioLevel, 6);
    WriteRangeField(image, SettingsRange::AmpRelay, -1);
    WriteRangeField(image, SettingsRange::AmpLead, 42);
    WriteRangeField(image, SettingsRange::ModbusAddr, 200);
    WriteRangeField(image, SettingsRange::ExtClockPort, 33);
    WriteRangeField(image, SettingsRange::MzCount, 3);
    WriteRangeField(image, SettingsRange::MzDelay, 17);
    for (int offset : {SettingsOffset::InnerMuted, SettingsOffset::AmpInvert, SettingsOffset::SlwAuto,
                       SettingsOffset::MzEnabled, SettingsOffset::InternetEnabled})
        WriteFlag(image, offset, true);
    WriteFlag(image, SettingsOffset::ModbusMultiple, false);
    WriteExternalRelays(image, true);
    WriteMzOrder(image, 2, 0, 2);
    WriteMzOrder(image, 2, 1, 0);
    WriteMzOrder(image, 2, 2, 1);
    WriteMzOrder(image, 0, 3, 9);  // beyond the queue length: any byte is kept
    WriteMzRelayBySchedule(image, 3, false);
    WriteMzRelayZone(image, 3, 1, true);
    WriteMzRelayZone(image, 4, 3, true);
    WriteIpText(image, SettingsOffset::Ntp1, "192.168.1.10", "ntp1");
    WriteIpText(image, SettingsOffset::Ntp2, "10.0.0.255", "ntp2");
    // Bytes no field names, in settings block A, block C and block E.
    PutU8(image, 23, 0x5A);
    PutU32(image, 100, 0x02000001);
    PutU8(image, 8000, 0xFF);
    PutU8(image, 8744, 0x07);
    PutU16(image, 9000, 0xCDAB);
    RestampSettingsImage(image);
    return image;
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
    for (int day = 0; day < 8; ++day)
        WriteBytes(dir.filePath(QString("KV_SCHED/DAY%1.BIN").arg(day)),
                   BuildDayFile(day == 6 ? NewDayImage() : RichDayImage()));
    WriteBytes(dir.filePath("KV_SETNG/STNG.BIN"),
               BuildSettingsFile(RichSettingsImage(), TKv3FirmwareFormat::ffSeptember2026));
    WriteText(dir.filePath("KV_MUSIC/bell.mp3"), SilentAudio::Mp3());
    WriteText(dir.filePath("KV_MUSIC/перемена.wav"), SilentAudio::Wav());
    WriteMusicListFile(dir.filePath("MUSIC.TXT"), {{1, "bell.mp3"}, {2, "перемена.wav"}});
}

} // namespace CardFixture
