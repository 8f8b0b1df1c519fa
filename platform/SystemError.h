#pragma once

#include "Exception.h"

// An error the operating system reported through errno, worded as
// "<what failed>: <the system's text> (системная ошибка <code>)".
Exception SystemError(int errorCode, const QString& what);
