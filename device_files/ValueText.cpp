/*
 * Converts schedule, relay, media, time and IPv4 values between their stored form and the text
 * shown or typed in the editor. The parsers first trim the text and, where they use Normalized,
 * lower only ASCII letters. They then match it against fixed English, Russian and numeric
 * spellings. Integers are read with TryStrToInt, which rejects anything but an optional sign and
 * decimal digits. The formatters clamp values into range before printing them. CheckMci turns a
 * nonzero media-control code into an exception carrying readable text.
 */
#include "ValueText.h"

#include "BinaryPrimitives.h"
#include "platform/MediaControlErrors.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace Kv3Binary {
namespace {

bool IsOneOf(const QString& text, std::initializer_list<const char16_t*> words)
{
    // This is an exact, case-sensitive comparison; callers lower the text first where case should
    // not matter.
    for (const char16_t* word : words)
        if (text == QStringView(word))
            return true;
    return false;
}

bool StartsWithOneOf(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words)
        if (text.startsWith(QStringView(word)))
            return true;
    return false;
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Matching goes through this, so "  ON " matches "on", while Cyrillic capitals stay as typed.
QString Normalized(const QString& text)
{
    return LowerAscii(TrimText(text));
}

} // namespace

QString TrimText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Any code unit up to 32 counts as blank, which covers control characters as well as spaces;
    // text that is all blank gives an empty string.
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString LowerAscii(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return result;
}

bool TryStrToInt(const QString& text, std::int32_t& value)
{
    qsizetype i = 0;
    // Only leading blanks are skipped, so "12 " fails.
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // A lone sign or an empty text has no digits and fails.
    if (i == text.size())
        return false;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!IsAsciiDigit(text[i]))
            return false;
        magnitude = magnitude * 10 + (text[i].unicode() - '0');
        // The bound is max + 1 so that -2147483648 still parses. The check runs on every digit, so
        // the 64-bit accumulator never overflows.
        if (magnitude > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    const std::int64_t result = negative ? -magnitude : magnitude;
    // Worked example: "2147483648" passes the loop but fails here because it is positive. The
    // value is changed only on success.
    if (result > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

QString TimeToText(const TScheduleJob& job)
{
    // Worked example: hour 8, minute 5 prints "08:05", and hour 30 prints "23".
    return QStringLiteral("%1:%2")
        .arg(Clamp(job.Hour, 0, 23), 2, 10, QLatin1Char('0'))
        .arg(Clamp(job.Minute, 0, 59), 2, 10, QLatin1Char('0'));
}

bool TryParseTime(const QString& text, std::int32_t& hour, std::int32_t& minute, std::int32_t& second)
{
    hour = 0;
    minute = 0;
    second = 0;
    // HH:MM, or H:MM as people write a morning hour ("8:05").
    const qsizetype colon = text.size() - 3;
    if ((colon != 1 && colon != 2) || text[colon] != QLatin1Char(':'))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != colon && !IsAsciiDigit(text[i]))
            return false;
    // The hour and minute are written even when the range check below fails, and second is always
    // left at 0.
    hour = colon == 1 ? text[0].unicode() - '0' : (text[0].unicode() - '0') * 10 + (text[1].unicode() - '0');
    minute = (text[colon + 1].unicode() - '0') * 10 + (text[colon + 2].unicode() - '0');
    return hour <= 23 && minute <= 59;
}

void SetJobTime(TScheduleJob& job, std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    job.Hour = Clamp(hour, 0, 23);
    job.Minute = Clamp(minute, 0, 59);
    job.Second = Clamp(second, 0, 59);
}

QString RelayToText(const TRelaySetting& relay)
{
    // Action 0 and every code without a case here show as "нет".
    switch (relay.Action) {
    case 1: return QStringLiteral("перекл");
    case 2: return QStringLiteral("вкл");
    case 3: return QStringLiteral("нажатие");
    case 4: return QStringLiteral("выкл");
    case ImpulseAction: return QStringLiteral("импульс:%1").arg(Clamp(relay.Seconds, 0, MaxImpulseSeconds));
    default: return QStringLiteral("нет");
    }
}

bool TryParseRelay(const QString& text, TRelaySetting& relay)
{
    relay = TRelaySetting{};
    const QString s = Normalized(text);
    // An empty text is accepted as the default TRelaySetting.
    if (s.isEmpty())
        return true;
    // Spellings of the plain actions, in the order they are tried; an empty
    // slot never matches because s is not empty here.
    struct TActionWords
    {
        std::int32_t Action;
        std::array<std::u16string_view, 4> Words;
    };
    static constexpr TActionWords plainActions[] = {
        {0, {u"none", u"нет", u"0"}},
        {1, {u"toggle", u"перекл", u"переключить", u"1"}},
        {2, {u"on", u"вкл", u"включить", u"2"}},
        {3, {u"press", u"нажатие", u"удержание", u"3"}},
        {4, {u"off", u"выкл", u"выключить", u"4"}},
    };
    for (const TActionWords& entry : plainActions) {
        // The digits 0..4 match here, so the numeric fallback below only ever assigns 5..7.
        if (std::find(entry.Words.begin(), entry.Words.end(), QStringView(s)) != entry.Words.end()) {
            relay.Action = entry.Action;
            return true;
        }
    }
    if (StartsWithOneOf(s, {u"onoff", u"импульс", u"вкл-выкл"})) {
        relay.Action = ImpulseAction;
        // Without a colon the impulse keeps the default Seconds of TRelaySetting{}. With one,
        // "onoff:90" stores 90 clamped to MaxImpulseSeconds, and a non-number after the colon
        // fails.
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return true;
        std::int32_t seconds = 0;
        if (!TryStrToInt(s.mid(colon + 1), seconds))
            return false;
        relay.Seconds = Clamp(seconds, 0, MaxImpulseSeconds);
        return true;
    }
    std::int32_t code = 0;
    if (TryStrToInt(s, code) && code >= 0 && code <= 7) {
        relay.Action = code;
        return true;
    }
    return false;
}

QString MediaTypeToText(std::int32_t code)
{
    // Media::None and any unknown code show as "нет".
    switch (code) {
    case Media::SdCard: return QStringLiteral("SD");
    case Media::Flash: return QStringLiteral("Flash");
    case Media::Stop: return QStringLiteral("стоп");
    default: return QStringLiteral("нет");
    }
}

std::int32_t ParseMediaType(const QString& text, std::int32_t defaultCode)
{
    const QString s = Normalized(text);
    // Both an empty text and an unrecognised one return defaultCode, so the caller's value
    // survives.
    if (s.isEmpty())
        return defaultCode;
    if (IsOneOf(s, {u"none", u"нет", u"0"}))
        return Media::None;
    if (IsOneOf(s, {u"sd", u"карта", u"сд", u"1"}))
        return Media::SdCard;
    if (IsOneOf(s, {u"flash", u"флеш", u"spi", u"2"}))
        return Media::Flash;
    if (IsOneOf(s, {u"stop", u"стоп", u"останов", u"3"}))
        return Media::Stop;
    return defaultCode;
}

bool IsStopToken(const QString& text)
{
    // Only A-Z are lowered, so the capitalised Cyrillic spellings must be
    // typed as shown.
    return IsOneOf(Normalized(text), {u"stop", u"стоп", u"Остановить", u"Стоп музыки"});
}

QString MusicDisplayText(const TScheduleJob& job)
{
    // A stop job shows the same word that IsStopToken accepts back, so the text round-trips.
    return job.MediaType == Media::Stop ? QStringLiteral("Остановить") : job.Music;
}

void SetJobMusicFromText(TScheduleJob& job, const QString& text)
{
    const QString t = TrimText(text);
    const std::int32_t old = job.MediaType;
    // Stop and empty both clear the name, but only stop keeps a media type that the device acts
    // on.
    if (IsStopToken(t)) {
        job.MediaType = Media::Stop;
        job.Music.clear();
    } else if (!t.isEmpty()) {
        job.Music = t;
        // A name keeps its medium; anything else is assumed to be on the card.
        job.MediaType = (old == Media::SdCard || old == Media::Flash) ? old : Media::SdCard;
    } else {
        job.MediaType = Media::None;
        job.Music.clear();
    }
}

QString IpToText(std::uint32_t value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg(value >> 24);
}

bool TryParseIp(const QString& text, std::uint32_t& value)
{
    value = 0;
    const QString trimmed = TrimText(text);
    // An empty text is accepted and means no address, stored as 0.
    if (trimmed.isEmpty())
        return true;
    const QStringList pieces = trimmed.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 4)
        return false;
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        std::int32_t octet = 0;
        if (!TryStrToInt(pieces[i], octet) || octet < 0 || octet > 255)
            return false;
        // Octet i goes to bits 8*i, which is the inverse of IpToText.
        result |= std::uint32_t(octet) << (8 * i);
    }
    value = result;
    return true;
}

void CheckMci(int code, const QString& context)
{
    // Code 0 means success.
    if (code == 0)
        return;
    // A code with known text is reported by that text; any other code is reported by its number.
    if (const std::optional<QString> reason = MediaControlErrorText(code))
        throw Exception(context + QStringLiteral(": ") + *reason);
    throw Exception(QStringLiteral("%1: ошибка MCI %2").arg(context, QString::number(code)));
}

} // namespace Kv3Binary
