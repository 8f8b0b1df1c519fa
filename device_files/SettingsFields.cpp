#include "SettingsFields.h"

#include "ValueText.h"

namespace Kv3Binary {

std::int32_t SetComboValue(std::int32_t value, std::int32_t min, std::int32_t max)
{
    return Clamp(value, min, max) - min;
}

// Items read like "1 - 115.2kbps": the number is the text up to the first
// blank.
std::int32_t GetComboValue(const std::optional<QString>& selectedText,
                           std::int32_t min, std::int32_t max, std::int32_t defaultValue)
{
    std::int32_t value = defaultValue;
    if (selectedText) {
        const QString text = TrimText(*selectedText);
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (!TryStrToInt(blank < 0 ? text : text.left(blank), value))
            value = defaultValue;
    }
    return Clamp(value, min, max);
}

std::int32_t ReadRangeField(const TBytes& image, const TSettingsRange& field)
{
    std::int32_t raw = 0;
    if (field.Wide)
        raw = static_cast<std::int32_t>(GetU32(image, field.Offset));
    else if (field.Signed)
        raw = static_cast<std::int8_t>(GetU8(image, field.Offset));
    else
        raw = GetU8(image, field.Offset);
    return Clamp(raw, field.Min, field.Max);
}

void WriteRangeField(TBytes& image, const TSettingsRange& field, std::int32_t value)
{
    const auto stored = static_cast<std::uint32_t>(Clamp(value, field.Min, field.Max));
    if (field.Wide)
        PutU32(image, field.Offset, stored);
    else
        PutU8(image, field.Offset, stored & 0xFF);
}

bool ReadFlag(const TBytes& image, std::int32_t offset)
{
    return GetU8(image, offset) != 0;
}

void WriteFlag(TBytes& image, std::int32_t offset, bool on)
{
    PutU8(image, offset, on ? 1 : 0);
}

void WriteExternalRelays(TBytes& image, bool on)
{
    WriteFlag(image, SettingsOffset::ExternalRelays, on);
    WriteFlag(image, SettingsOffset::ExternalRelaysCopy, on);
}

std::uint32_t ReadIp(const TBytes& image, std::int32_t offset)
{
    return GetU32(image, offset);
}

void WriteIpText(TBytes& image, std::int32_t offset, const QString& text, const QString& refusalMessage)
{
    std::uint32_t value = 0;
    if (!TryParseIp(text, value))
        throw Exception(refusalMessage);
    PutU32(image, offset, value);
}

std::uint8_t ReadMzOrder(const TBytes& image, std::int32_t row, std::int32_t position)
{
    return GetU8(image, SettingsOffset::MzOrderTable + 4 * row + position);
}

void WriteMzOrder(TBytes& image, std::int32_t row, std::int32_t position, std::uint8_t zone)
{
    PutU8(image, SettingsOffset::MzOrderTable + 4 * row + position, zone);
}

bool ReadMzRelayBySchedule(const TBytes& image, std::int32_t relay)
{
    return ReadFlag(image, SettingsOffset::MzRelayBySchedule + relay);
}

void WriteMzRelayBySchedule(TBytes& image, std::int32_t relay, bool bySchedule)
{
    WriteFlag(image, SettingsOffset::MzRelayBySchedule + relay, bySchedule);
}

bool ReadMzRelayZone(const TBytes& image, std::int32_t relay, std::int32_t zone)
{
    return ReadFlag(image, SettingsOffset::MzRelayZoneMap + 4 * relay + zone);
}

void WriteMzRelayZone(TBytes& image, std::int32_t relay, std::int32_t zone, bool on)
{
    WriteFlag(image, SettingsOffset::MzRelayZoneMap + 4 * relay + zone, on);
}

} // namespace Kv3Binary
