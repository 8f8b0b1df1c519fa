#pragma once

// A settings file as JSON: the form it was read in, the firmware it selects,
// every named field of the settings image and, as hex, the bytes no field
// names; and a settings file built from such JSON with the editor's own
// write rules.

#include "JsonText.h"

#include "device_files/DayFile.h"

#include <QJsonValue>
#include <optional>

namespace Kv3Card {

// Raises EKv3FormatError for a file the controller would refuse.
TJsonNode SettingsFileToJson(const TBytes& fileBytes);

// A new settings image with every field present in the document applied,
// stamped now and written in the layout of target; without a target, in the
// layout the document's "firmware" names (a dump names the one it was read
// in), else in the current one.
TBytes SettingsFileFromJson(const QJsonValue& document, std::optional<TKv3FirmwareFormat> target);

// The firmware a menu caption names ("FW09.09.2026", "FW12.02.2026").
TKv3FirmwareFormat FirmwareFromText(const QString& text);

} // namespace Kv3Card
