#pragma once

// Cards for the kv3card tests: day and settings files made with the device
// library, and a runner for the real kv3card program.

#include "device_files/Kv3Binary.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace CardFixture {

struct TRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs the kv3card built next to the tests and waits for it.
TRun RunKv3Card(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

TScheduleJob Job(int hour, int minute, const QString& music = {}, int media = 0);
TScheduleItem Lesson(const TScheduleJob& start, const TScheduleJob& end);
TScheduleItem Single(const TScheduleJob& job);

// A working image with a stamp and the given rows in zones 1 and 2.
TBytes DayImage(const TScheduleItems& zone1, const TScheduleItems& zone2 = {});
// A varied day: lessons, single events, an impulse relay, every media type
// (and one code beyond them) and a Cyrillic music name.
TBytes RichDayImage();

// A settings image with every field away from its default, and some bytes
// that no field names.
TBytes RichSettingsImage();

void WriteBytes(const QString& fileName, const TBytes& bytes);
void WriteText(const QString& fileName, const QByteArray& text);
QByteArray ReadAll(const QString& fileName);

// A clean card under root: eight days in KV_SCHED, STNG.BIN in KV_SETNG, the
// music its schedules name in KV_MUSIC and in MUSIC.TXT.
void MakeCleanCard(const QString& root);

} // namespace CardFixture
