// kv3card build day|settings|music JSON OUT: writes a card file from JSON.
// Everything is built and checked in memory first; OUT is replaced only by a
// complete, valid file, and left alone on any error.

#include "CardCommand.h"
#include "CommandOptions.h"
#include "DayJson.h"
#include "JsonInput.h"
#include "MusicJson.h"
#include "SettingsJson.h"

namespace Kv3Card {

using namespace Kv3Binary;

int RunBuildCommand(const QStringList& arguments)
{
    const TCommandOptions options(arguments, {"--target"});
    const QStringList& positional = options.Positional();
    if (positional.size() != 3)
        throw EUsageError("expected a kind, a JSON file and an output file");
    const QString& kind = positional[0];
    const QString& jsonFile = positional[1];
    const QString& outFile = positional[2];
    if (kind != "day" && kind != "settings" && kind != "music")
        throw EUsageError("unknown kind \"" + kind + "\"");
    if (kind != "settings" && options.Has(QStringLiteral("--target")))
        throw EUsageError("--target is for settings only");
    std::optional<TKv3FirmwareFormat> format;
    if (options.Has(QStringLiteral("--target"))) {
        try {
            format = FirmwareFromText(options.Value(QStringLiteral("--target")));
        } catch (const Exception& e) {
            throw EUsageError(e.Message());
        }
    }

    TBytes bytes;
    try {
        const QJsonValue document = ReadJsonFile(jsonFile);
        if (kind == "day")
            bytes = DayFileFromJson(document);
        else if (kind == "settings")
            bytes = SettingsFileFromJson(document, format);
        else
            bytes = BuildMusicListFile(MusicListFromJson(document));
    } catch (const Exception& e) {
        PrintError(jsonFile, e.Message());
        return ExitProblems;
    }
    return ReportWrite(WriteFileBytes(outFile, bytes));
}

} // namespace Kv3Card
