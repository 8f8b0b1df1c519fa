// kv3card pdf ROOT OUT.pdf: the card's bell schedule as the editor prints
// it, one A4 page per zone that has rows, written to a PDF file.

#include "CardCommand.h"
#include "CommandOptions.h"

#include "card/CardQuestions.h"
#include "card/Kv3Card.h"
#include "device_files/ValueText.h"
#include "schedule_print/ScheduleDocument.h"

namespace Kv3Card {

namespace {

// Nothing is ever saved here, so nothing is ever agreed to.
struct TNoQuestions : TCardQuestions
{
    bool Confirm(const QString&) override { return false; }
};

} // namespace

int RunPdfCommand(const QStringList& arguments)
{
    const TCommandOptions options(arguments, {"--day"}, {"--portrait"});
    if (options.Positional().size() != 2)
        throw EUsageError("expected a card folder and an output file");
    int day = TScheduleDocument::AllDays;
    if (options.Has("--day")) {
        std::int32_t value = 0;
        if (!Kv3Binary::TryStrToInt(options.Value("--day"), value) || value < 0 || value >= CardLayout::DayCount)
            throw EUsageError("--day takes a day number from 0 (Monday) to 7 (the day before a holiday)");
        day = value;
    }
    const QString root = options.Positional()[0];
    const QString output = options.Positional()[1];
    TNoQuestions questions;
    TKv3Card card(questions);
    try {
        card.Load(root);
    } catch (const ECardFileError& e) {
        PrintError(e.FilePath(), e.Message());
        return ExitProblems;
    } catch (const Exception& e) {
        PrintError(root, e.Message());
        return ExitProblems;
    }
    const TScheduleDocument document(card, day);
    TReplaceOutcome outcome;
    try {
        outcome = document.WritePdf(output, options.Has("--portrait") ? QPageLayout::Portrait : QPageLayout::Landscape);
    } catch (const Exception& e) {
        PrintError(output, e.Message());
        return ExitProblems;
    }
    const int exitCode = ReportWrite(outcome);
    if (exitCode == ExitOk)
        PrintLine(QString("%1: %2 page(s)").arg(output).arg(document.PageCount()));
    return exitCode;
}

} // namespace Kv3Card
