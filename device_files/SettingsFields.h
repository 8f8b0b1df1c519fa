#pragma once

// The field map of the 9864-byte settings image: named offsets, the list of
// every named field in the order of the image, and the rules by which each
// field is read for display and written back. The settings pages and
// kv3card's settings JSON only move values between their controls or members
// and these functions.

#include "BinaryPrimitives.h"

#include <optional>
#include <span>
#include <vector>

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
inline constexpr TSettingsRange Timezone{SettingsOffset::Timezone, -12, 12, 0, true, false};
inline constexpr TSettingsRange SoundVolume{SettingsOffset::SoundVolume, 0, 9, 4, false, false};
inline constexpr TSettingsRange EncoderDivider{SettingsOffset::EncoderDivider, 1, 4, 2, false, false};
inline constexpr TSettingsRange LcdBrightness{SettingsOffset::LcdBrightness, 0, 9, 5, false, false};
inline constexpr TSettingsRange SlwBrightness{SettingsOffset::SlwBrightness, 0, 9, 5, false, false};
inline constexpr TSettingsRange AudioLevel{SettingsOffset::AudioLevel, 0, 8, 0, false, false};
inline constexpr TSettingsRange AmpRelay{SettingsOffset::AmpRelay, -1, 4, -1, true, false};
inline constexpr TSettingsRange AmpLead{SettingsOffset::AmpLead, 0, 60, 5, false, false};
inline constexpr TSettingsRange ModbusAddr{SettingsOffset::ModbusAddr, 1, 255, 32, false, false};
inline constexpr TSettingsRange ExtClockPort{SettingsOffset::ExtClockPort, 32, 33, 32, false, true};
inline constexpr TSettingsRange Rs485Speed{SettingsOffset::Rs485Speed, 0, 2, 0, false, false};
inline constexpr TSettingsRange MzCount{SettingsOffset::MzCount, 1, 4, 1, false, false};
inline constexpr TSettingsRange MzDelay{SettingsOffset::MzDelay, 0, 59, 0, false, false};
} // namespace SettingsRange

// What a named field holds, and so how it is read and written.
enum class TSettingsFieldKind {
    Stamp,               // the save-time stamp, renewed at every save
    Range,               // a number kept in a TSettingsRange
    Flag,                // nonzero is on; written as 1 or 0
    ExternalRelays,      // a flag with a second copy at ExternalRelaysCopy
    ExternalRelaysCopy,  // that copy: written as the flag, never read
    Ip,                  // an IPv4 address, first octet in the lowest byte; 0 is none
    MzOrderTable,        // 4 queue lengths x 4 positions, a zone index each
    MzRelayBySchedule,   // a byte per relay: nonzero "by schedule", 0 "by zones"
    MzRelayZoneMap,      // a flag per relay and zone
};

struct TSettingsField
{
    const char* Name;
    TSettingsFieldKind Kind;
    std::int32_t Offset;
    const TSettingsRange* Range = nullptr;  // for TSettingsFieldKind::Range
};

namespace SettingsField {
using K = TSettingsFieldKind;
inline constexpr TSettingsField SaveStamp{"SaveStamp", K::Stamp, SettingsOffset::SaveStamp};
inline constexpr TSettingsField Timezone{"Timezone", K::Range, SettingsOffset::Timezone, &SettingsRange::Timezone};
inline constexpr TSettingsField InnerMuted{"InnerMuted", K::Flag, SettingsOffset::InnerMuted};
inline constexpr TSettingsField SoundVolume{"SoundVolume", K::Range, SettingsOffset::SoundVolume,
                                            &SettingsRange::SoundVolume};
inline constexpr TSettingsField EncoderDivider{"EncoderDivider", K::Range, SettingsOffset::EncoderDivider,
                                               &SettingsRange::EncoderDivider};
inline constexpr TSettingsField OutputsEnabled{"OutputsEnabled", K::Flag, SettingsOffset::OutputsEnabled};
inline constexpr TSettingsField AmpRelay{"AmpRelay", K::Range, SettingsOffset::AmpRelay, &SettingsRange::AmpRelay};
inline constexpr TSettingsField AmpLead{"AmpLead", K::Range, SettingsOffset::AmpLead, &SettingsRange::AmpLead};
inline constexpr TSettingsField AmpInvert{"AmpInvert", K::Flag, SettingsOffset::AmpInvert};
inline constexpr TSettingsField SlwEnabled{"SlwEnabled", K::Flag, SettingsOffset::SlwEnabled};
inline constexpr TSettingsField SlwAuto{"SlwAuto", K::Flag, SettingsOffset::SlwAuto};
inline constexpr TSettingsField SlwBrightness{"SlwBrightness", K::Range, SettingsOffset::SlwBrightness,
                                              &SettingsRange::SlwBrightness};
inline constexpr TSettingsField LcdBrightness{"LcdBrightness", K::Range, SettingsOffset::LcdBrightness,
                                              &SettingsRange::LcdBrightness};
inline constexpr TSettingsField AudioLevel{"AudioLevel", K::Range, SettingsOffset::AudioLevel,
                                           &SettingsRange::AudioLevel};
inline constexpr TSettingsField ExternalRelays{"ExternalRelays", K::ExternalRelays, SettingsOffset::ExternalRelays};
inline constexpr TSettingsField MzEnabled{"MzEnabled", K::Flag, SettingsOffset::MzEnabled};
inline constexpr TSettingsField MzCount{"MzCount", K::Range, SettingsOffset::MzCount, &SettingsRange::MzCount};
inline constexpr TSettingsField MzOrderTable{"MzOrderTable", K::MzOrderTable, SettingsOffset::MzOrderTable};
inline constexpr TSettingsField MzDelay{"MzDelay", K::Range, SettingsOffset::MzDelay, &SettingsRange::MzDelay};
inline constexpr TSettingsField MzRelayBySchedule{"MzRelayBySchedule", K::MzRelayBySchedule,
                                                  SettingsOffset::MzRelayBySchedule};
inline constexpr TSettingsField MzRelayZoneMap{"MzRelayZoneMap", K::MzRelayZoneMap, SettingsOffset::MzRelayZoneMap};
inline constexpr TSettingsField ExternalRelaysCopy{"ExternalRelaysCopy", K::ExternalRelaysCopy,
                                                   SettingsOffset::ExternalRelaysCopy};
inline constexpr TSettingsField ModbusAddr{"ModbusAddr", K::Range, SettingsOffset::ModbusAddr,
                                           &SettingsRange::ModbusAddr};
inline constexpr TSettingsField ModbusMultiple{"ModbusMultiple", K::Flag, SettingsOffset::ModbusMultiple};
inline constexpr TSettingsField ExtClockPort{"ExtClockPort", K::Range, SettingsOffset::ExtClockPort,
                                             &SettingsRange::ExtClockPort};
inline constexpr TSettingsField InternetEnabled{"InternetEnabled", K::Flag, SettingsOffset::InternetEnabled};
inline constexpr TSettingsField InternetSettingsEnabled{"InternetSettingsEnabled", K::Flag,
                                                        SettingsOffset::InternetSettingsEnabled};
inline constexpr TSettingsField Rs485Speed{"Rs485Speed", K::Range, SettingsOffset::Rs485Speed,
                                           &SettingsRange::Rs485Speed};
inline constexpr TSettingsField Ntp1{"Ntp1", K::Ip, SettingsOffset::Ntp1};
inline constexpr TSettingsField Ntp2{"Ntp2", K::Ip, SettingsOffset::Ntp2};
} // namespace SettingsField

// Every named field once, in the order of the image: the order in which the
// editor writes them back and a dump lists them.
std::span<const TSettingsField* const> SettingsFields();
// Bytes the field covers.
std::int32_t SettingsFieldWidth(const TSettingsField& field);
// The legacy file (FW12.02.2026) ends before the internet, RS-485 and NTP
// settings; a field it does not hold is kept in the image only.
bool LegacyLayoutHolds(const TSettingsField& field);

// The bytes of the image a file can carry: everything before the version word.
constexpr std::int32_t SettingsBlockSize = 9856;
// For each byte of the settings block, whether a named field covers it; the
// others are carried through unchanged.
std::vector<bool> NamedSettingsBytes();

// Zones of the queue, and so the queue lengths MzOrderTable has a row for.
constexpr std::int32_t MzZones = 4;
constexpr std::int32_t MzRelays = 5;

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
// An NTP server's address (SettingsField::Ntp1 or Ntp2) from a text; a text
// TryParseIp refuses raises "Неверный адрес NTP сервера 1" (or 2).
void WriteNtpText(TBytes& image, const TSettingsField& server, const QString& text);

// Every named field read as the settings page shows it and written back as
// the page collects it: numbers clamped into their ranges, flags 1 or 0, the
// external relays' second copy equal to the first, the queue order of the
// chosen length as zones 1 .. 4. The controller then reads the same values
// whether or not anyone looked at the page. The stamp, the addresses (an
// address reads back as itself) and the unnamed bytes stay as they are.
void ApplySettingsWriteRules(TBytes& image);

std::uint8_t ReadMzOrder(const TBytes& image, std::int32_t row, std::int32_t position);
void WriteMzOrder(TBytes& image, std::int32_t row, std::int32_t position, std::uint8_t zone);
bool ReadMzRelayBySchedule(const TBytes& image, std::int32_t relay);
void WriteMzRelayBySchedule(TBytes& image, std::int32_t relay, bool bySchedule);
bool ReadMzRelayZone(const TBytes& image, std::int32_t relay, std::int32_t zone);
void WriteMzRelayZone(TBytes& image, std::int32_t relay, std::int32_t zone, bool on);

} // namespace Kv3Binary
