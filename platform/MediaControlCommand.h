#pragma once

// The command strings of the media-control service read back into their
// parts. Every command the service runs is read here and nowhere else.

#include <QString>

enum class TMediaVerb { Open, Play, Stop, Close };

struct TMediaCommand
{
    TMediaVerb Verb = TMediaVerb::Play;
    QString Alias;
    QString Path;   // open only: the file, exactly as the sender wrote it
};

// Reads "open \"<path>\" alias <alias>", "play <alias>", "stop <alias>" or
// "close <alias>". Returns 0 and fills command; mceUnknownCommand for any
// other text; mceInvalidPath for an open whose path is not a full path or
// holds a double quote or NUL.
int ParseMediaCommand(const QString& text, TMediaCommand& command);
