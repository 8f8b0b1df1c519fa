// Hostile music names against both writers that store them: the music list
// and an event's name field. The input is read as UTF-16, so any character,
// control characters and separators included, reaches them. Either the
// name is refused, or it reads back as itself and as nothing more: no name
// can add, split or end an entry.

#include "FuzzCheck.h"

#include "device_files/Kv3Binary.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Kv3Binary;

namespace {

// A valid image with one event in zone 1, whose name each input replaces.
TBytes OneEventImage()
{
    TBytes image = NewDayImage();
    EncodeZone(image, 0, {TScheduleItem{false, TScheduleJob{8, 0, 0, QStringLiteral("bell.mp3"), 1, {}}, {}}});
    return image;
}

void CheckDayName(const QString& name, bool refused)
{
    static TBytes image = OneEventImage();
    TScheduleJob job = DecodeJob(image, 0, 0);
    job.Music = name;
    try {
        EncodeJob(image, 0, 0, job);
        FuzzCheck(!refused, "the event writer refuses what the rule refuses");
    } catch (const EKv3FormatError&) {
        FuzzCheck(refused, "the event writer refuses only what the rule refuses");
        return;
    }
    const QString stored = DecodeJob(image, 0, 0).Music;
    if (EncodeCp866(name).size() < EventMusicWidth)
        FuzzCheck(stored == name, "a stored name reads back as itself");
    TBytes validated = image;
    try {
        ValidateDayImage(validated);
    } catch (const EKv3FormatError&) {
        FuzzCheck(false, "a name the writer stored passes validation");
    }
}

void CheckListName(const QString& name, bool refused)
{
    // Every write syncs; in memory-backed /dev/shm that costs nothing.
    static const QTemporaryDir folder(QFileInfo("/dev/shm").isWritable() ? "/dev/shm/kv3-fuzz-XXXXXX"
                                                                           : QDir::tempPath() + "/kv3-fuzz-XXXXXX");
    static const QString list = folder.filePath("MUSIC.TXT");
    const TMusicEntries entries{{1, QStringLiteral("a.mp3")}, {2, name}, {3, QStringLiteral("z.wav")}};
    try {
        WriteMusicListFile(list, entries);
        FuzzCheck(!refused, "the list writer refuses what the rule refuses");
    } catch (const EKv3FormatError&) {
        FuzzCheck(refused, "the list writer refuses only what the rule refuses");
        return;
    }
    const TMusicEntries read = ReadMusicListFile(list);
    const bool kept = !TrimText(name).isEmpty();
    FuzzCheck(read.size() == (kept ? 3u : 2u), "a name never adds or removes an entry");
    FuzzCheck(read.front() == entries.front() && read.back() == entries.back(), "the other entries stay");
    if (kept)
        FuzzCheck(read[1] == TMusicEntry{2, name}, "a written name reads back as itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    CheckDayName(name, !StoredMusicNameFault(name).isEmpty());
    // A name of blanks only is no entry; any other is refused as the rule
    // says, a blank at either end included, never trimmed away.
    CheckListName(name, !TrimText(name).isEmpty() && !StoredMusicNameFault(name).isEmpty());
    return 0;
}
