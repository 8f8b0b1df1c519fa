#pragma once

// The field map of the 9864-byte settings image: named offsets and the rules
// by which each field is read for display and written back. The settings
// pages only move values between their controls and these functions.

#include "BinaryPrimitives.h"

#include <optional>

namespace Kv3Binary {

namespace SettingsOffset {
constexpr std::int32_t SaveStamp = 0;
constexpr std::int32_t Timezone = 8;
constexpr std::int32_t InnerMuted = 9;
constexpr std::int32_t SoundVolume = 10;
constexpr std::int32_t EncoderDivider = 11;
constexpr std::int32_t OutputsEnabled = 12;
constexpr std::int32_t AmpRelay = 13;
constexpr std::int32_t AmpLead = 14;
constexpr std::int32_t AmpInvert = 15;
constexpr std::int32_t SlwEnabled = 16;
constexpr std::int32_t SlwAuto = 17;
constexpr std::int32_t SlwBrightness = 18;
constexpr std::int32_t LcdBrightness = 19;
constexpr std::int32_t AudioLevel = 20;
constexpr std::int32_t ExternalRelays = 21;
constexpr std::int32_t MzEnabled = 22;
constexpr std::int32_t MzCount = 24;
constexpr std::int32_t MzOrderTable = 25;       // 4 rows x 4 bytes
constexpr std::int32_t MzDelay = 41;
constexpr std::int32_t MzRelayBySchedule = 42;  // 5 bytes
constexpr std::int32_t MzRelayZoneMap = 47;     // 5 relays x 4 zones
constexpr std::int32_t ExternalRelaysCopy = 680;
constexpr std::int32_t ModbusAddr = 681;
constexpr std::int32_t ModbusMultiple = 682;
constexpr std::int32_t ExtClockPort = 8732;     // 32 bits
constexpr std::int32_t InternetEnabled = 8736;
constexpr std::int32_t InternetSettingsEnabled = 8739;
constexpr std::int32_t Rs485Speed = 8740;
constexpr std::int32_t Ntp1 = 8752;             // 32 bits
constexpr std::int32_t Ntp2 = 8756;             // 32 bits
} // namespace SettingsOffset

// A drop-down list whose items are the integers min..max: the item index
// that shows value, and the value a selected item's text stands for.
std::int32_t SetComboValue(std::int32_t value, std::int32_t min, std::int32_t max);
std::int32_t GetComboValue(const std::optional<QString>& selectedText,
                           std::int32_t min, std::int32_t max, std::int32_t defaultValue);

// How a numeric field is kept: its range and the default used when the
// control has no valid selection.
struct TSettingsRange
{
    std::int32_t Offset;
    std::int32_t Min;
    std::int32_t Max;
    std::int32_t Default;
    bool Signed;     // byte taken as signed 8-bit
    bool Wide;       // 32-bit field
};

namespace SettingsRange {
constexpr TSettingsRange Timezone{SettingsOffset::Timezone, -12, 12, 0, true, false};
constexpr TSettingsRange SoundVolume{SettingsOffset::SoundVolume, 0, 9, 4, false, false};
constexpr TSettingsRange EncoderDivider{SettingsOffset::EncoderDivider, 1, 4, 2, false, false};
constexpr TSettingsRange LcdBrightness{SettingsOffset::LcdBrightness, 0, 9, 5, false, false};
constexpr TSettingsRange SlwBrightness{SettingsOffset::SlwBrightness, 0, 9, 5, false, false};
constexpr TSettingsRange AudioLevel{SettingsOffset::AudioLevel, 0, 8, 0, false, false};
constexpr TSettingsRange AmpRelay{SettingsOffset::AmpRelay, -1, 4, -1, true, false};
constexpr TSettingsRange AmpLead{SettingsOffset::AmpLead, 0, 60, 5, false, false};
constexpr TSettingsRange ModbusAddr{SettingsOffset::ModbusAddr, 1, 255, 32, false, false};
constexpr TSettingsRange ExtClockPort{SettingsOffset::ExtClockPort, 32, 33, 32, false, true};
constexpr TSettingsRange Rs485Speed{SettingsOffset::Rs485Speed, 0, 2, 0, false, false};
constexpr TSettingsRange MzCount{SettingsOffset::MzCount, 1, 4, 1, false, false};
constexpr TSettingsRange MzDelay{SettingsOffset::MzDelay, 0, 59, 0, false, false};
} // namespace SettingsRange

// The stored value (signed where the field is), clamped into its range as
// the control would show it.
std::int32_t ReadRangeField(const TBytes& image, const TSettingsRange& field);
// Stores a value clamped into the range (low 8 bits, or 32 bits).
void WriteRangeField(TBytes& image, const TSettingsRange& field, std::int32_t value);

bool ReadFlag(const TBytes& image, std::int32_t offset);
void WriteFlag(TBytes& image, std::int32_t offset, bool on);

// ExternalRelays is written to both of its copies; only the first is read.
void WriteExternalRelays(TBytes& image, bool on);

std::uint32_t ReadIp(const TBytes& image, std::int32_t offset);
// Raises the general exception class with refusalMessage for a text
// TryParseIp refuses ("Неверный адрес NTP сервера 1" / "... 2").
void WriteIpText(TBytes& image, std::int32_t offset, const QString& text, const QString& refusalMessage);

std::uint8_t ReadMzOrder(const TBytes& image, std::int32_t row, std::int32_t position);
void WriteMzOrder(TBytes& image, std::int32_t row, std::int32_t position, std::uint8_t zone);
bool ReadMzRelayBySchedule(const TBytes& image, std::int32_t relay);
void WriteMzRelayBySchedule(TBytes& image, std::int32_t relay, bool bySchedule);
bool ReadMzRelayZone(const TBytes& image, std::int32_t relay, std::int32_t zone);
void WriteMzRelayZone(TBytes& image, std::int32_t relay, std::int32_t zone, bool on);

} // namespace Kv3Binary
