/*
 * Turns the editor's arguments into one action: run with at most one card folder, print the help
 * or version text built here, or refuse with a reason. Options count only before "--", and the
 * first of --help, -h, --version or an unknown option ends the scan at once.
 */
#include "CommandLine.h"

#include "Kv3Version.h"

TEditorCommandLine ParseEditorCommandLine(const QStringList& arguments)
{
    TEditorCommandLine line;
    // After "--", every argument, even one that begins with '-' or is a second "--", is taken as a
    // folder name.
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            line.Action = TEditorCommandLine::TAction::Help;
            return line;
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            line.Action = TEditorCommandLine::TAction::Version;
            return line;
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            line.Action = TEditorCommandLine::TAction::Refuse;
            line.Refusal = QStringLiteral("неизвестный параметр %1").arg(argument);
            return line;
        } else if (line.CardFolder.isEmpty()) {
            line.CardFolder = argument;
        } else {
            line.Action = TEditorCommandLine::TAction::Refuse;
            line.Refusal = QStringLiteral("можно указать только одну папку карты");
            return line;
        }
    }
    return line;
}

QString EditorHelpText()
{
    return QStringLiteral("Использование: Kv3ScheduleEditor [ПАПКА_КАРТЫ]\n"
                          "Редактор расписания звонков, настроек и музыки карты памяти контроллера KV3.\n"
                          "\n"
                          "  ПАПКА_КАРТЫ  корневая папка карты памяти или её копии; без неё редактор\n"
                          "               открывает свою собственную папку, если там лежит карта,\n"
                          "               иначе подключённую карту или папку, открытую в прошлый раз\n"
                          "  --help       показать эту справку\n"
                          "  --version    показать версию\n");
}

QString EditorVersionText()
{
    return QStringLiteral("Kv3ScheduleEditor %1\n").arg(QLatin1String(Kv3Version));
}
