#pragma once

// Cards for the kv3card tests: day and settings files made with the device
// library, and a runner for the real kv3card program.

#include "device_files/Kv3Binary.h"
#include "TestCards.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace CardFixture {

using namespace TestCard;

struct TRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs the kv3card built next to the tests and waits for it.
TRun RunKv3Card(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// A working image with a stamp and the given rows in zones 1 and 2.
TBytes DayImage(const TScheduleItems& zone1, const TScheduleItems& zone2 = {});
// A varied day: lessons, single events, an impulse relay, every media type
// (and one code beyond them) and a Cyrillic music name.
TBytes RichDayImage();

void WriteBytes(const QString& fileName, const TBytes& bytes);
void WriteText(const QString& fileName, const QByteArray& text);
QByteArray ReadAll(const QString& fileName);

// A clean card under root: eight days in KV_SCHED, STNG.BIN in KV_SETNG, the
// music its schedules name in KV_MUSIC and in MUSIC.TXT.
void MakeCleanCard(const QString& root);

} // namespace CardFixture
