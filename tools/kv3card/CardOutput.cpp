// Output of kv3card: UTF-8 lines, results on standard output, errors on
// standard error.

#include "CardCommand.h"

#include <cstdio>

namespace Kv3Card {

void PrintError(const QString& subject, const QString& reason)
{
    std::fputs((subject + ": " + reason + '\n').toUtf8().constData(), stderr);
}

void PrintLine(const QString& line)
{
    std::fputs((line + '\n').toUtf8().constData(), stdout);
}

} // namespace Kv3Card
