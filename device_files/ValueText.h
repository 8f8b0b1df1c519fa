#pragma once

// Conversions between stored device values and the texts the editor shows
// and accepts: times, relay actions, media types, the music cell, IPv4.

#include "ScheduleZone.h"

namespace Kv3Binary {

// Characters 0..32 removed from both ends.
QString TrimText(const QString& text);
// Only A-Z lowered; Cyrillic stays as typed.
QString LowerAscii(const QString& text);
// Strict whole-text integer (leading blanks and a sign allowed).
bool TryStrToInt(const QString& text, std::int32_t& value);

QString TimeToText(const TScheduleJob& job);
// HH:MM or H:MM, 00:00 to 23:59, not trimmed; second is always 0.
bool TryParseTime(const QString& text, std::int32_t& hour, std::int32_t& minute, std::int32_t& second);
void SetJobTime(TScheduleJob& job, std::int32_t hour, std::int32_t minute, std::int32_t second);

QString RelayToText(const TRelaySetting& relay);
bool TryParseRelay(const QString& text, TRelaySetting& relay);

QString MediaTypeToText(std::int32_t code);
std::int32_t ParseMediaType(const QString& text, std::int32_t defaultCode);

bool IsStopToken(const QString& text);
QString MusicDisplayText(const TScheduleJob& job);
void SetJobMusicFromText(TScheduleJob& job, const QString& text);

QString IpToText(std::uint32_t value);
bool TryParseIp(const QString& text, std::uint32_t& value);

// Raises the general exception class for any non-zero media-control code.
void CheckMci(int code, const QString& context);

} // namespace Kv3Binary
