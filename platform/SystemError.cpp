#include "SystemError.h"

#include <cstring>

Exception SystemError(int errorCode, const QString& what)
{
    return Exception(QStringLiteral("%1: %2 (системная ошибка %3)")
                         .arg(what, QString::fromLocal8Bit(std::strerror(errorCode)))
                         .arg(errorCode));
}
