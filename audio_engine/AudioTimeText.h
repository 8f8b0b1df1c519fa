#pragma once

// Times as text: in ffmpeg's filter arguments, and in the audio editor's time
// fields and the kv3card options that take the same form.

#include <QString>
#include <cstdint>

// Seconds with three decimals for filter arguments: 1500 gives "1.500".
QString FormatSeconds(int64_t ms);

// HH:MM:SS.mmm; hours are not wrapped: 360000000 gives "100:00:00.000".
QString FormatAudioTime(int64_t ms);

// Parses exactly HH:MM:SS.mmm (12 characters, minutes and seconds 0-59).
// ms is 0 whenever the text is refused.
bool TryParseAudioTime(const QString& text, int64_t& ms);
