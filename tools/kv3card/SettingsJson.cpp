// Settings files to JSON and back. Numeric fields are shown as the editor
// shows them (clamped into their range) and written as it writes them, and
// the bytes no named field covers travel as hex, so a dump built back gives
// the file the editor itself would save.

#include "SettingsJson.h"

#include "CardValues.h"
#include "JsonInput.h"

#include "device_files/SettingsFields.h"
#include "device_files/SettingsFile.h"
#include "device_files/ValueText.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace Kv3Card {

using namespace Kv3Binary;

namespace {

using EField = TSettingsFieldKind;

// The member name is also the path prefix of its errors, e.g. "UnnamedBytes[0].hex", and
// SettingsFileFromJson accepts it as a known member.
constexpr const char* UnnamedBytesMember = "UnnamedBytes";
// Zero bytes shorter than this stay inside one hex run.
constexpr std::int32_t UnnamedGap = 8;

// Runs of unnamed bytes that are not all zero, as offset and hex; a new
// image holds zero in every unnamed byte.
TJsonNode UnnamedBytesToJson(const TBytes& image)
{
    // named is indexed by block offset and is true where some field covers the byte.
    const std::vector<bool> named = NamedSettingsBytes();
    TJsonNode runs = TJsonNode::Array();
    std::int32_t pos = 0;
    while (pos < SettingsBlockSize) {
        // A run starts only at a non-zero unnamed byte; named and zero bytes are skipped one at a
        // time.
        if (named[pos] || image[pos] == 0) {
            ++pos;
            continue;
        }
        const std::int32_t first = pos;
        std::int32_t end = pos + 1;  // one past the last non-zero byte of the run
        // The scan stops at a named byte, at the block's end, or 8 bytes past the last non-zero
        // byte. With non-zero bytes at 10 and 15 and zeros between, one run covers 10..15;
        // non-zero bytes at 10 and 19 (eight zeros between) give two runs.
        for (std::int32_t next = end; next < SettingsBlockSize && !named[next] && next - end < UnnamedGap; ++next)
            if (image[next] != 0)
                end = next + 1;
        // end is one past the last non-zero byte, so a run never ends in zeros.
        const QByteArray run(reinterpret_cast<const char*>(image.data()) + first, end - first);
        runs.Append(TJsonNode::Object().Add("offset", first).Add("hex", QString::fromLatin1(run.toHex())));
        // Bytes between end and the next non-zero byte are zero or named, so the loop skips them.
        pos = end;
    }
    return runs;
}

void ApplyUnnamedBytes(TBytes& image, const QJsonValue& value)
{
    const QString path = UnnamedBytesMember;
    const std::vector<bool> named = NamedSettingsBytes();
    const QJsonArray runs = RequireArray(value, path);
    for (int i = 0; i < runs.size(); ++i) {
        const QString runPath = ItemPath(path, i);
        const QJsonObject run = RequireObject(runs[i], runPath);
        RefuseUnknownMembers(run, runPath, {"offset", "hex"});
        // Offsets are limited to the block, 0..SettingsBlockSize-1.
        const int offset = RequireInt(run.value("offset"), MemberPath(runPath, "offset"), 0, SettingsBlockSize - 1);
        const QString hexPath = MemberPath(runPath, "hex");
        const QByteArray hex = RequireString(run.value("hex"), hexPath).toLatin1();
        // The pattern needs at least one pair of hex digits, so an empty string or an odd count of
        // digits is refused.
        static const QRegularExpression hexPattern("^([0-9a-fA-F]{2})+$");
        if (!hexPattern.match(QString::fromLatin1(hex)).hasMatch())
            RefuseValue(hexPath, "expected pairs of hex digits");
        const QByteArray bytes = QByteArray::fromHex(hex);
        for (int k = 0; k < bytes.size(); ++k) {
            const std::int32_t at = offset + k;
            // Each decoded byte must fall inside the block and on an unnamed byte. A refusal
            // aborts the whole build, so bytes of the run already put into the local image never
            // reach a file.
            if (at >= SettingsBlockSize || named[at])
                RefuseValue(hexPath, QString("byte %1 is not an unnamed byte of the settings block").arg(at));
            PutU8(image, at, std::uint8_t(bytes[k]));
        }
    }
}

// ExternalRelays and its copy are both read as flags; Range values come from ReadRangeField.
TJsonNode FieldToJson(const TBytes& image, const TSettingsField& field)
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
    // An MzZones by MzZones array of integers, one row per queue.
    case EField::MzOrderTable: {
        TJsonNode rows = TJsonNode::Array();
        for (int row = 0; row < MzZones; ++row) {
            TJsonNode positions = TJsonNode::Array();
            for (int position = 0; position < MzZones; ++position)
                positions.Append(int(ReadMzOrder(image, row, position)));
            rows.Append(positions);
        }
        return rows;
    }
    // The raw byte of each relay, starting at field.Offset; on input only zero versus non-zero
    // counts.
    case EField::MzRelayBySchedule: {
        TJsonNode relays = TJsonNode::Array();
        for (int relay = 0; relay < MzRelays; ++relay)
            relays.Append(int(GetU8(image, field.Offset + relay)));
        return relays;
    }
    // One inner array per relay with one entry per zone; ApplyField reads these back as true or
    // false.
    case EField::MzRelayZoneMap: {
        TJsonNode relays = TJsonNode::Array();
        for (int relay = 0; relay < MzRelays; ++relay) {
            TJsonNode zones = TJsonNode::Array();
            for (int zone = 0; zone < MzZones; ++zone)
                zones.Append(ReadMzRelayZone(image, relay, zone));
            relays.Append(zones);
        }
        return relays;
    }
    }
    return TJsonNode(false);
}

// Every field is a top-level member, so its path is just the field name.
void ApplyField(TBytes& image, const TSettingsField& field, const QJsonValue& value)
{
    const QString path = field.Name;
    switch (field.Kind) {
    // Values of these members are never checked, so any JSON passes.
    case EField::Stamp:               // every save takes the time of saving
    case EField::ExternalRelaysCopy:  // follows ExternalRelays
        return;
    case EField::Range:
        // Out-of-range input is refused with the field's Min..Max, not clamped as a read clamps
        // it.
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
            // The writer's own message is raised again with the field name as its path.
            WriteNtpText(image, field, text);
        } catch (const Exception& e) {
            RefuseValue(path, e.Message());
        }
        return;
    }
    case EField::MzOrderTable: {
        // Any byte: positions beyond a row's queue length keep what they
        // hold, as the editor keeps them.
        const QJsonArray rows = RequireArray(value, path, MzZones);
        for (int row = 0; row < MzZones; ++row) {
            const QJsonArray positions = RequireArray(rows[row], ItemPath(path, row), MzZones);
            for (int position = 0; position < MzZones; ++position)
                WriteMzOrder(image, row, position,
                             RequireInt(positions[position], ItemPath(ItemPath(path, row), position), 0, 255));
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
            // The shape must be exactly MzRelays arrays of MzZones booleans each.
            const QJsonArray zones = RequireArray(relays[relay], ItemPath(path, relay), MzZones);
            for (int zone = 0; zone < MzZones; ++zone)
                WriteMzRelayZone(image, relay, zone, RequireBool(zones[zone], ItemPath(ItemPath(path, relay), zone)));
        }
        return;
    }
    }
}

} // namespace

// The version comes from the file as given, and the fields from the normalised image. A file whose
// version equals SettingsLegacySize shows as "legacy", any other as its number.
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
    // Members appear in SettingsFields order, with UnnamedBytes last, and TJsonNode keeps that
    // order.
    for (const TSettingsField* field : SettingsFields())
        json.Add(field->Name, FieldToJson(image, *field));
    return json.Add(UnnamedBytesMember, UnnamedBytesToJson(image));
}

// Only exact caption text matches; anything else raises, and SettingsFileFromJson puts the
// "firmware" path in front.
TKv3FirmwareFormat FirmwareFromText(const QString& text)
{
    for (TKv3FirmwareFormat format : {TKv3FirmwareFormat::ffSeptember2026, TKv3FirmwareFormat::ffFebruary2026})
        if (text == FirmwareCaption(format))
            return format;
    throw Exception("unknown firmware \"" + text + "\"");
}

TBytes SettingsFileFromJson(const QJsonValue& document, std::optional<TKv3FirmwareFormat> target)
{
    const QJsonObject object = RequireObject(document, QString());
    // Every top-level key must be "version", "firmware", UnnamedBytes or a field name. "version"
    // is accepted so a dump builds back, but the layout comes from the target or "firmware".
    for (auto it = object.begin(); it != object.end(); ++it) {
        const bool known = it.key() == "version" || it.key() == "firmware" || it.key() == UnnamedBytesMember
            || std::any_of(SettingsFields().begin(), SettingsFields().end(),
                           [&](const TSettingsField* field) { return it.key() == QLatin1String(field->Name); });
        if (!known)
            RefuseValue(it.key(), "unknown member");
    }
    // The build starts from a new image, so any field missing from the document keeps its
    // new-image value, and unnamed bytes not listed stay zero.
    TBytes image = NewSettingsImage();
    // The save stamp is always the time of this build; a Stamp member in the document is ignored.
    StampSaveTime(image, SettingsOffset::SaveStamp);
    if (object.contains(UnnamedBytesMember))
        ApplyUnnamedBytes(image, object.value(UnnamedBytesMember));
    for (const TSettingsField* field : SettingsFields())
        if (object.contains(field->Name))
            ApplyField(image, *field, object.value(field->Name));
    // An explicit target takes precedence, and "firmware" is then neither read nor checked.
    if (!target && object.contains("firmware")) {
        try {
            target = FirmwareFromText(RequireString(object.value("firmware"), "firmware"));
        } catch (const Exception& e) {
            RefuseValue("firmware", e.Message());
        }
    }
    // Runs after every field and unnamed byte has been written.
    RestampSettingsImage(image);
    // Without a target and without "firmware", the build uses ffSeptember2026.
    return BuildSettingsFile(image, target.value_or(TKv3FirmwareFormat::ffSeptember2026));
}

} // namespace Kv3Card
