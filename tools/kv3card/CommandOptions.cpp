/*
 * Splits arguments in one left-to-right pass: anything not starting with "--", and everything
 * after a bare "--", is kept as positional in order, and each known option is stored once in a
 * map, with the following argument as its value or an empty string for a flag.
 */
#include "CommandOptions.h"

#include "CardCommand.h"

namespace Kv3Card {

TCommandOptions::TCommandOptions(const QStringList& arguments, const QStringList& valueOptions,
                                 const QStringList& flags)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1String("--"))) {
            FPositional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const bool takesValue = valueOptions.contains(argument);
        if (!takesValue && !flags.contains(argument))
            throw EUsageError("unknown option " + argument);
        if (FGiven.contains(argument))
            throw EUsageError(argument + " is given twice");
        if (takesValue && i + 1 >= arguments.size())
            throw EUsageError(argument + " needs a value");
        // ++i consumes the value, so it is never read as an option even if it starts with "--":
        // "--target --x" stores "--x".
        FGiven.insert(argument, takesValue ? arguments.at(++i) : QString());
    }
}

} // namespace Kv3Card
