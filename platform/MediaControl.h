#pragma once

#include <QString>

// The media-control service that plays a music preview: one device under an
// alias, driven by command strings. Results are 0 or a TMediaControlError
// code (MediaControlErrors.h); nothing here throws.
class TMediaControl
{
public:
    virtual ~TMediaControl() = default;

    // Runs one command string of the form the preview sends:
    // "open \"<path>\" alias <alias>", "play <alias>", "stop <alias>",
    // "close <alias>". Returns 0 or a TMediaControlError code.
    virtual int SendString(const QString& command) = 0;
};
