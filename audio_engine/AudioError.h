#pragma once

#include "platform/Exception.h"

// The error of the audio engine and of playback: a user-readable message,
// nothing else. Callers show Message() as it is.
class EAudioError : public Exception
{
public:
    using Exception::Exception;
};
