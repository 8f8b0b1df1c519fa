// MUSIC.TXT: any bytes read as a list, and a written list reads back
// unchanged. The reader takes a file name, so each input goes through a file.

#include "FuzzCheck.h"

#include "device_files/Kv3Binary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Kv3Binary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every write syncs the file and its folder; in memory-backed /dev/shm a
    // sync costs nothing, so the run measures the codec, not the disk.
    static const QTemporaryDir folder(QFileInfo("/dev/shm").isWritable() ? "/dev/shm/kv3-fuzz-XXXXXX"
                                                                           : QDir::tempPath() + "/kv3-fuzz-XXXXXX");
    static const QString input = folder.filePath("MUSIC.TXT");
    static const QString output = folder.filePath("WRITTEN.TXT");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const TMusicEntries entries = ReadMusicListFile(input);
    TMusicEntries named;
    for (const TMusicEntry& entry : entries) {
        FuzzCheck(entry.MediaType >= 0 && entry.MediaType <= 255, "a media type is one byte");
        FuzzCheck(entry.FileName == TrimText(entry.FileName), "a file name is trimmed");
        if (!entry.FileName.isEmpty())
            named.push_back(entry);
    }
    bool refused = false;
    for (const TMusicEntry& entry : named)
        refused = refused || !MusicNameFault(entry.FileName).isEmpty();
    try {
        WriteMusicListFile(output, entries);
        FuzzCheck(!refused, "a list with a name the rule refuses is not written");
    } catch (const EKv3FormatError&) {
        FuzzCheck(refused, "a list is refused only for a name the rule refuses");
        return 0;
    }
    FuzzCheck(ReadMusicListFile(output) == named, "a written list reads back unchanged");
    return 0;
}
