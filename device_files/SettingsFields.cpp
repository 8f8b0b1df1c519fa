/*
 * Describes each named field of the settings image and reads and writes those fields. A constant
 * list of field descriptors, in image order, drives three things: the byte widths, the
 * legacy-layout check and the mask of named bytes. Range fields are clamped on both read and
 * write, flags collapse to 1 or 0, and the queue and relay tables are reached by offset
 * arithmetic. ApplySettingsWriteRules walks the list and writes each field back through its own
 * read and write pair, so every value ends up in the form the settings page would store.
 */
#include "SettingsFields.h"

#include "SettingsFile.h"
#include "ValueText.h"

#include <algorithm>

namespace Kv3Binary {

std::span<const TSettingsField* const> SettingsFields()
{
    namespace F = SettingsField;
    // Adding a field means listing it here and giving its kind a case in SettingsFieldWidth and
    // ApplySettingsWriteRules.
    static constexpr const TSettingsField* Fields[] = {
        &F::SaveStamp, &F::Timezone, &F::InnerMuted, &F::SoundVolume, &F::EncoderDivider, &F::OutputsEnabled,
        &F::AmpRelay, &F::AmpLead, &F::AmpInvert, &F::SlwEnabled, &F::SlwAuto, &F::SlwBrightness,
        &F::LcdBrightness, &F::AudioLevel, &F::ExternalRelays, &F::MzEnabled, &F::MzCount, &F::MzOrderTable,
        &F::MzDelay, &F::MzRelayBySchedule, &F::MzRelayZoneMap, &F::ExternalRelaysCopy, &F::ModbusAddr,
        &F::ModbusMultiple, &F::ExtClockPort, &F::InternetEnabled, &F::InternetSettingsEnabled, &F::Rs485Speed,
        &F::Ntp1, &F::Ntp2,
    };
    return Fields;
}

std::int32_t SettingsFieldWidth(const TSettingsField& field)
{
    // Each width must reach exactly to the next offset. The stamp spans 0..7 before Timezone at 8,
    // the 16-byte order table spans 25..40 before MzDelay at 41, and the relay map spans 47..66.
    switch (field.Kind) {
    case TSettingsFieldKind::Stamp: return 8;
    // Every Range-kind field must carry a non-null Range pointer, or this dereference fails.
    case TSettingsFieldKind::Range: return field.Range->Wide ? 4 : 1;
    case TSettingsFieldKind::Ip: return 4;
    case TSettingsFieldKind::MzOrderTable: return MzZones * MzZones;
    case TSettingsFieldKind::MzRelayBySchedule: return MzRelays;
    case TSettingsFieldKind::MzRelayZoneMap: return MzRelays * MzZones;
    default: return 1;
    }
}

// Worked example: the limit is 8740 - 4 = 8736. ExtClockPort gives 8732 + 4 = 8736, which is held.
// InternetEnabled gives 8736 + 1 = 8737, which is not.
bool LegacyLayoutHolds(const TSettingsField& field)
{
    // The legacy file's CRC stands where the image's internet settings begin.
    return field.Offset + SettingsFieldWidth(field) <= SettingsLegacySize - 4;
}

std::vector<bool> NamedSettingsBytes()
{
    // Every field must end within SettingsBlockSize, or fill_n runs past the vector. Ntp2 ends at
    // 8760.
    std::vector<bool> named(SettingsBlockSize, false);
    for (const TSettingsField* field : SettingsFields())
        std::fill_n(named.begin() + field->Offset, SettingsFieldWidth(*field), true);
    return named;
}

std::int32_t SetComboValue(std::int32_t value, std::int32_t min, std::int32_t max)
{
    // Worked example: for Timezone (-12..12), value 3 gives index 15, and a stored 20 is clamped
    // first and gives 24.
    return Clamp(value, min, max) - min;
}

// Items read like "1 - 115.2kbps": the number is the text up to the first
// blank.
std::int32_t GetComboValue(const std::optional<QString>& selectedText,
                           std::int32_t min, std::int32_t max, std::int32_t defaultValue)
{
    // The default also replaces an unparseable number, and it is clamped like any other value. For
    // Rs485Speed (0..2), "5 - x" yields 2 and "abc" yields 0.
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
    // A Signed byte is sign-extended. For Timezone, 0xF4 reads as -12, whereas an unsigned 200 for
    // SoundVolume clamps to 9.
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
    // A negative value becomes 0xFFFFFFFF and the mask keeps 0xFF, which ReadRangeField reads back
    // as -1 for the signed AmpRelay.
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
    // Both bytes, 21 and 680, get the same 1 or 0.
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
    // The exception is thrown before anything is written, so a refused text leaves the image
    // unchanged. An empty text writes 0, because TryParseIp accepts it as no address.
    if (!TryParseIp(text, value))
        throw Exception(refusalMessage);
    PutU32(image, offset, value);
}

void WriteNtpText(TBytes& image, const TSettingsField& server, const QString& text)
{
    // Any field other than Ntp1 is reported as server 2.
    const int number = server.Offset == SettingsOffset::Ntp1 ? 1 : 2;
    WriteIpText(image, server.Offset, text, QStringLiteral("Неверный адрес NTP сервера %1").arg(number));
}

void ApplySettingsWriteRules(TBytes& image)
{
    for (const TSettingsField* field : SettingsFields()) {
        // Each case reads a value as the page would show it and writes it as the page would store
        // it. Rewriting a canonical image therefore changes nothing.
        switch (field->Kind) {
        case TSettingsFieldKind::Range:
            WriteRangeField(image, *field->Range, ReadRangeField(image, *field->Range));
            break;
        case TSettingsFieldKind::Flag:
            WriteFlag(image, field->Offset, ReadFlag(image, field->Offset));
            break;
        case TSettingsFieldKind::ExternalRelays:
            // This reads only offset 21 and overwrites the copy at 680, whatever that copy held.
            WriteExternalRelays(image, ReadFlag(image, field->Offset));
            break;
        case TSettingsFieldKind::MzOrderTable: {
            // The panel shows the row of the queue's length and can only
            // choose zones 1 .. 4 for its positions; the other rows, and the
            // positions beyond the length, it carries through.
            const std::int32_t count = ReadRangeField(image, SettingsRange::MzCount);
            // Worked example: with count 2 only row 1, positions 0 and 1, is touched, and a stored
            // zone 7 becomes 3.
            for (std::int32_t position = 0; position < count; ++position)
                WriteMzOrder(image, count - 1, position,
                             static_cast<std::uint8_t>(std::min<int>(ReadMzOrder(image, count - 1, position),
                                                                     MzZones - 1)));
            break;
        }
        case TSettingsFieldKind::MzRelayBySchedule:
            // Any nonzero byte becomes 1.
            for (std::int32_t relay = 0; relay < MzRelays; ++relay)
                WriteMzRelayBySchedule(image, relay, ReadMzRelayBySchedule(image, relay));
            break;
        case TSettingsFieldKind::MzRelayZoneMap:
            for (std::int32_t relay = 0; relay < MzRelays; ++relay)
                for (std::int32_t zone = 0; zone < MzZones; ++zone)
                    WriteMzRelayZone(image, relay, zone, ReadMzRelayZone(image, relay, zone));
            break;
        case TSettingsFieldKind::Stamp:
        // The copy is already written by the ExternalRelays case, so it is skipped here.
        case TSettingsFieldKind::ExternalRelaysCopy:
        case TSettingsFieldKind::Ip:
            break;
        }
    }
}

std::uint8_t ReadMzOrder(const TBytes& image, std::int32_t row, std::int32_t position)
{
    // No bounds check is made; row and position must each stay in 0..3. Row 3, position 2 lands at
    // 25 + 12 + 2 = 39.
    return GetU8(image, SettingsOffset::MzOrderTable + 4 * row + position);
}

void WriteMzOrder(TBytes& image, std::int32_t row, std::int32_t position, std::uint8_t zone)
{
    PutU8(image, SettingsOffset::MzOrderTable + 4 * row + position, zone);
}

bool ReadMzRelayBySchedule(const TBytes& image, std::int32_t relay)
{
    // Byte 42 + relay, so relay must stay in 0..4.
    return ReadFlag(image, SettingsOffset::MzRelayBySchedule + relay);
}

void WriteMzRelayBySchedule(TBytes& image, std::int32_t relay, bool bySchedule)
{
    WriteFlag(image, SettingsOffset::MzRelayBySchedule + relay, bySchedule);
}

bool ReadMzRelayZone(const TBytes& image, std::int32_t relay, std::int32_t zone)
{
    // Four bytes per relay. Relay 4, zone 3 is 47 + 16 + 3 = 66.
    return ReadFlag(image, SettingsOffset::MzRelayZoneMap + 4 * relay + zone);
}

void WriteMzRelayZone(TBytes& image, std::int32_t relay, std::int32_t zone, bool on)
{
    WriteFlag(image, SettingsOffset::MzRelayZoneMap + 4 * relay + zone, on);
}

} // namespace Kv3Binary
