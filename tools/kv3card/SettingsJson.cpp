// Settings files to JSON and back. Numeric fields are shown as the editor
// shows them (clamped into their range) and written as it writes them, so a
// dump built back gives the file the editor itself would save.

#include "SettingsJson.h"

#include "CardValues.h"
#include "JsonInput.h"

#include "device_files/SettingsFields.h"
#include "device_files/SettingsFile.h"
#include "device_files/ValueText.h"

#include <algorithm>

namespace Kv3Card {

using namespace Kv3Binary;

namespace {

enum class EField {
    Stamp,
    Range,
    Flag,
    ExternalRelays,      // written to both of its copies
    ExternalRelaysCopy,  // shown, never written on its own
    Ip,
    MzOrderTable,
    MzRelayBySchedule,
    MzRelayZoneMap,
};

struct TFieldSpec
{
    const char* Name;
    EField Kind;
    std::int32_t Offset;
    const TSettingsRange* Range = nullptr;
};

constexpr int MzRows = 4;
constexpr int MzRelays = 5;

// In the order of the image, as a technician reads the settings block.
const TFieldSpec Fields[] = {
    {"SaveStamp", EField::Stamp, SettingsOffset::SaveStamp},
    {"Timezone", EField::Range, 0, &SettingsRange::Timezone},
    {"InnerMuted", EField::Flag, SettingsOffset::InnerMuted},
    {"SoundVolume", EField::Range, 0, &SettingsRange::SoundVolume},
    {"EncoderDivider", EField::Range, 0, &SettingsRange::EncoderDivider},
    {"OutputsEnabled", EField::Flag, SettingsOffset::OutputsEnabled},
    {"AmpRelay", EField::Range, 0, &SettingsRange::AmpRelay},
    {"AmpLead", EField::Range, 0, &SettingsRange::AmpLead},
    {"AmpInvert", EField::Flag, SettingsOffset::AmpInvert},
    {"SlwEnabled", EField::Flag, SettingsOffset::SlwEnabled},
    {"SlwAuto", EField::Flag, SettingsOffset::SlwAuto},
    {"SlwBrightness", EField::Range, 0, &SettingsRange::SlwBrightness},
    {"LcdBrightness", EField::Range, 0, &SettingsRange::LcdBrightness},
    {"AudioLevel", EField::Range, 0, &SettingsRange::AudioLevel},
    {"ExternalRelays", EField::ExternalRelays, SettingsOffset::ExternalRelays},
    {"MzEnabled", EField::Flag, SettingsOffset::MzEnabled},
    {"MzCount", EField::Range, 0, &SettingsRange::MzCount},
    {"MzOrderTable", EField::MzOrderTable, SettingsOffset::MzOrderTable},
    {"MzDelay", EField::Range, 0, &SettingsRange::MzDelay},
    {"MzRelayBySchedule", EField::MzRelayBySchedule, SettingsOffset::MzRelayBySchedule},
    {"MzRelayZoneMap", EField::MzRelayZoneMap, SettingsOffset::MzRelayZoneMap},
    {"ExternalRelaysCopy", EField::ExternalRelaysCopy, SettingsOffset::ExternalRelaysCopy},
    {"ModbusAddr", EField::Range, 0, &SettingsRange::ModbusAddr},
    {"ModbusMultiple", EField::Flag, SettingsOffset::ModbusMultiple},
    {"ExtClockPort", EField::Range, 0, &SettingsRange::ExtClockPort},
    {"InternetEnabled", EField::Flag, SettingsOffset::InternetEnabled},
    {"InternetSettingsEnabled", EField::Flag, SettingsOffset::InternetSettingsEnabled},
    {"Rs485Speed", EField::Range, 0, &SettingsRange::Rs485Speed},
    {"Ntp1", EField::Ip, SettingsOffset::Ntp1},
    {"Ntp2", EField::Ip, SettingsOffset::Ntp2},
};

TJsonNode FieldToJson(const TBytes& image, const TFieldSpec& field)
{
    switch (field.Kind) {
    case EField::Stamp:
        return SaveStampText(image, field.Offset);
    case EField::Range:
        return ReadRangeField(image, *field.Range);
    case EField::Flag:
    case EField::ExternalRelays:
    case EField::ExternalRelaysCopy:
        return ReadFlag(image, field.Offset);
    case EField::Ip:
        return IpToText(ReadIp(image, field.Offset));
    case EField::MzOrderTable: {
        TJsonNode rows = TJsonNode::Array();
        for (int row = 0; row < MzRows; ++row) {
            TJsonNode positions = TJsonNode::Array();
            for (int position = 0; position < MzRows; ++position)
                positions.Append(int(ReadMzOrder(image, row, position)));
            rows.Append(positions);
        }
        return rows;
    }
    case EField::MzRelayBySchedule: {
        TJsonNode relays = TJsonNode::Array();
        for (int relay = 0; relay < MzRelays; ++relay)
            relays.Append(int(GetU8(image, field.Offset + relay)));
        return relays;
    }
    case EField::MzRelayZoneMap: {
        TJsonNode relays = TJsonNode::Array();
        for (int relay = 0; relay < MzRelays; ++relay) {
            TJsonNode zones = TJsonNode::Array();
            for (int zone = 0; zone < MzRows; ++zone)
                zones.Append(ReadMzRelayZone(image, relay, zone));
            relays.Append(zones);
        }
        return relays;
    }
    }
    return TJsonNode(false);
}

void ApplyField(TBytes& image, const TFieldSpec& field, const QJsonValue& value)
{
    const QString path = field.Name;
    switch (field.Kind) {
    case EField::Stamp:               // every save takes the time of saving
    case EField::ExternalRelaysCopy:  // follows ExternalRelays
        return;
    case EField::Range:
        WriteRangeField(image, *field.Range, RequireInt(value, path, field.Range->Min, field.Range->Max));
        return;
    case EField::Flag:
        WriteFlag(image, field.Offset, RequireBool(value, path));
        return;
    case EField::ExternalRelays:
        WriteExternalRelays(image, RequireBool(value, path));
        return;
    case EField::Ip: {
        const QString text = RequireString(value, path);
        try {
            WriteIpText(image, field.Offset, text,
                        QString("Неверный адрес NTP сервера %1").arg(field.Offset == SettingsOffset::Ntp1 ? 1 : 2));
        } catch (const Exception& e) {
            RefuseValue(path, e.Message());
        }
        return;
    }
    case EField::MzOrderTable: {
        const QJsonArray rows = RequireArray(value, path, MzRows);
        for (int row = 0; row < MzRows; ++row) {
            const QJsonArray positions = RequireArray(rows[row], ItemPath(path, row), MzRows);
            for (int position = 0; position < MzRows; ++position)
                WriteMzOrder(image, row, position,
                             RequireInt(positions[position], ItemPath(ItemPath(path, row), position), 0, MzRows - 1));
        }
        return;
    }
    case EField::MzRelayBySchedule: {
        const QJsonArray relays = RequireArray(value, path, MzRelays);
        for (int relay = 0; relay < MzRelays; ++relay)
            WriteMzRelayBySchedule(image, relay, RequireInt(relays[relay], ItemPath(path, relay), 0, 255) != 0);
        return;
    }
    case EField::MzRelayZoneMap: {
        const QJsonArray relays = RequireArray(value, path, MzRelays);
        for (int relay = 0; relay < MzRelays; ++relay) {
            const QJsonArray zones = RequireArray(relays[relay], ItemPath(path, relay), MzRows);
            for (int zone = 0; zone < MzRows; ++zone)
                WriteMzRelayZone(image, relay, zone, RequireBool(zones[zone], ItemPath(ItemPath(path, relay), zone)));
        }
        return;
    }
    }
}

} // namespace

TJsonNode SettingsFileToJson(const TBytes& fileBytes)
{
    const int version = SettingsFileVersion(fileBytes);
    const TBytes image = NormalizeSettingsImage(fileBytes);
    const bool legacy = version == SettingsLegacySize;
    // The editor targets the generation whose layout it found on the card.
    TJsonNode json = TJsonNode::Object()
        .Add("version", legacy ? TJsonNode("legacy") : TJsonNode(version))
        .Add("firmware", FirmwareCaption(legacy ? TKv3FirmwareFormat::ffFebruary2026
                                                : TKv3FirmwareFormat::ffSeptember2026));
    for (const TFieldSpec& field : Fields)
        json.Add(field.Name, FieldToJson(image, field));
    return json;
}

TBytes SettingsFileFromJson(const QJsonValue& document, TKv3FirmwareFormat target)
{
    const QJsonObject object = RequireObject(document, QString());
    for (auto it = object.begin(); it != object.end(); ++it) {
        const bool known = it.key() == "version" || it.key() == "firmware"
            || std::any_of(std::begin(Fields), std::end(Fields),
                           [&](const TFieldSpec& field) { return it.key() == QLatin1String(field.Name); });
        if (!known)
            RefuseValue(it.key(), "unknown member");
    }
    TBytes image = NewSettingsImage();
    StampSaveTime(image, SettingsOffset::SaveStamp);
    for (const TFieldSpec& field : Fields)
        if (object.contains(field.Name))
            ApplyField(image, field, object.value(field.Name));
    RestampSettingsImage(image);
    return BuildSettingsFile(image, target);
}

} // namespace Kv3Card
