#include "SystemError.h"

#include <cstring>

Exception SystemError(int errorCode, const QString& what)
{
    // One pass: a "%1" inside a path must stay as it is.
    return Exception(QStringLiteral("%1: %2 (системная ошибка %3)")
                         .arg(what, QString::fromLocal8Bit(std::strerror(errorCode)),
                              QString::number(errorCode)));
}
