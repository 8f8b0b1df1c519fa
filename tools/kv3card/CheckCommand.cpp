// kv3card check ROOT: checks a card folder as the editor's "Проверить карту"
// does and prints every finding, one line each: the path relative to ROOT,
// a colon, and the message. Errors make the exit code 1; warnings alone are
// printed and leave it 0.

#include "CardCommand.h"

#include "audio_engine/AudioLengthEstimate.h"
#include "card/CardCheck.h"

#include <QDir>
#include <QFileInfo>

namespace Kv3Card {

int RunCheckCommand(const QStringList& arguments)
{
    if (arguments.size() != 1)
        throw EUsageError("expected one card folder");
    const QFileInfo root(arguments.first());
    if (!root.isDir()) {
        PrintError(arguments.first(), "Корневая папка не существует");
        return ExitUsage;
    }
    const QString folder = QDir::cleanPath(root.absoluteFilePath());
    const TCardFindings findings = CardCheck::CheckFolder(folder, HasAudioHeaders);
    for (const TCardFinding& finding : findings)
        PrintLine(CardCheck::FindingLine(finding, folder));
    return CardCheck::ErrorCount(findings) > 0 ? ExitProblems : ExitOk;
}

} // namespace Kv3Card
