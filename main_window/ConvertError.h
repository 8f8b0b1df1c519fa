#pragma once

#include "platform/Exception.h"

// A text typed into the window that cannot be converted to the value it
// stands for (a bad time cell in the schedule grid).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
