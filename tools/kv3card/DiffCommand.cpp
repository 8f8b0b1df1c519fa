// kv3card diff CARD_A CARD_B: what changes from the first card folder to the
// second, in the card's own terms, one line each (the comparison is the
// card library's, the one the editor's backup list shows).

#include "CardCommand.h"

#include "card/CardComparison.h"
#include "card/CardFileError.h"

namespace Kv3Card {

int RunDiffCommand(const QStringList& arguments)
{
    if (arguments.size() != 2)
        throw EUsageError("expected two card folders");
    // A card that cannot be read is an error like a wrong command line (2),
    // kept apart from cards that differ (1).
    TCardContent cards[2];
    for (int i = 0; i < 2; ++i) {
        try {
            cards[i] = ReadCardContent(arguments[i]);
        } catch (const ECardFileError& e) {
            PrintError(e.FilePath(), e.Message());
            return ExitUsage;
        } catch (const Exception& e) {
            PrintError(arguments[i], e.Message());
            return ExitUsage;
        }
    }
    const TCardComparison comparison = CompareCards(cards[0], cards[1]);
    // Said once, apart from the differences: a backup has no music, and its
    // lack is no difference.
    if (comparison.MusicFilesLeftOut)
        for (int i = 0; i < 2; ++i)
            if (!cards[i].MusicFiles)
                PrintError(arguments[i], QStringLiteral("нет папки KV_MUSIC, файлы музыки не сравниваются"));
    for (const QString& line : comparison.Lines())
        PrintLine(line);
    return comparison.Equal() ? ExitOk : ExitProblems;
}

} // namespace Kv3Card
