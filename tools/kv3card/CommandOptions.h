#pragma once

// A command's arguments split into its options and the rest. Every option
// must be one the command knows and may be given once, so that a mistyped
// or repeated option is named as such instead of being taken for a file.
// "--" ends the options: what follows is a file even if it starts so.

#include <QMap>
#include <QStringList>

namespace Kv3Card {

class TCommandOptions
{
public:
    // valueOptions take the next argument as their value, flags none.
    // Raises EUsageError for an unknown or repeated option or a missing
    // value.
    TCommandOptions(const QStringList& arguments, const QStringList& valueOptions,
                    const QStringList& flags = {});

    bool Has(const QString& option) const { return FGiven.contains(option); }
    // The value given, or an empty string.
    QString Value(const QString& option) const { return FGiven.value(option); }
    // The arguments that are no options, in order.
    const QStringList& Positional() const { return FPositional; }

private:
    QMap<QString, QString> FGiven;
    QStringList FPositional;
};

} // namespace Kv3Card
