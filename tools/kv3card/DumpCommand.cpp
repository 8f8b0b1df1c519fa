// kv3card dump FILE: a day file, a settings file or a music list as UTF-8
// JSON on standard output.

#include "CardCommand.h"
#include "DayJson.h"
#include "MusicJson.h"
#include "SettingsJson.h"

#include "device_files/DayFile.h"
#include "device_files/SettingsFile.h"
#include "platform/FileNames.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Kv3Card {

using namespace Kv3Binary;

namespace {

enum class EFileKind { Unknown, Day, Settings, Music };

// The card's own file names decide first, so a damaged DAY3.BIN is reported
// as a bad day file; a renamed copy is recognised by its size.
EFileKind KindOfFile(const QFileInfo& file)
{
    const QString name = FileNameKey(file.fileName());
    static const QRegularExpression dayName("^day[0-7]\\.bin$");
    if (dayName.match(name).hasMatch())
        return EFileKind::Day;
    if (name == "stng.bin")
        return EFileKind::Settings;
    if (name == "music.txt")
        return EFileKind::Music;
    const qint64 size = file.size();
    if (size == DayPlainFileSize || size == DayImageSize)
        return EFileKind::Day;
    if (size == SettingsLegacySize || size == SettingsV5Size || size == SettingsImageSize)
        return EFileKind::Settings;
    if (name.endsWith(".txt"))
        return EFileKind::Music;
    return EFileKind::Unknown;
}

} // namespace

int RunDumpCommand(const QStringList& arguments)
{
    if (arguments.size() != 1)
        throw EUsageError("expected one file");
    const QString fileName = arguments.first();
    const QFileInfo file(fileName);
    if (!file.exists() && !file.isSymLink()) {
        PrintError(fileName, "no such file");
        return ExitProblems;
    }
    try {
        if (!file.isFile())
            ReadFileBytes(fileName);  // refuses a folder, FIFO or loop of links with the reason
        switch (KindOfFile(file)) {
        case EFileKind::Day:
            PrintJson(DayFileToJson(ReadFileBytes(fileName, DayImageSize)).Document().chopped(1));
            return ExitOk;
        case EFileKind::Settings:
            PrintJson(SettingsFileToJson(ReadFileBytes(fileName, SettingsImageSize)).Document().chopped(1));
            return ExitOk;
        case EFileKind::Music:
            PrintJson(MusicListToJson(ReadMusicListFile(fileName)).Document().chopped(1));
            return ExitOk;
        case EFileKind::Unknown:
            break;
        }
        PrintError(fileName, QString("unknown kind of file: neither DAY0..7.BIN, STNG.BIN nor MUSIC.TXT by name or size (%1 bytes)")
                                 .arg(file.size()));
    } catch (const Exception& e) {
        PrintError(fileName, e.Message());
    }
    return ExitProblems;
}

} // namespace Kv3Card
