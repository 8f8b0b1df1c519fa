#pragma once

// A file of the card that cannot be read or is not a valid file of its kind,
// and the one way a reading names the file that failed.

#include "platform/Exception.h"

// The message is the reader's own; the path says which file it was.
class ECardFileError : public Exception
{
public:
    ECardFileError(const QString& path, const QString& message) : Exception(message), FPath(path) {}
    const QString& FilePath() const noexcept { return FPath; }

private:
    QString FPath;
};

// Runs the reading of one file and names that file when it fails.
template <class TRead>
void ReadNamingFile(const QString& path, TRead read)
{
    try {
        read();
    } catch (const Exception& error) {
        throw ECardFileError(path, error.Message());
    }
}
