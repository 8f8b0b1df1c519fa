#pragma once

// A settings file as JSON: the form it was read in, the firmware it selects,
// every named field of the settings image and, as hex, the bytes no field
// names; and a settings file built from such JSON with the editor's own
// write rules.

#include "JsonText.h"

#include "device_files/DayFile.h"

#include <QJsonValue>

namespace Kv3Card {

// Raises EKv3FormatError for a file the controller would refuse.
TJsonNode SettingsFileToJson(const TBytes& fileBytes);

// A new settings image with every field present in the document applied,
// stamped now and written in the layout of target.
TBytes SettingsFileFromJson(const QJsonValue& document, TKv3FirmwareFormat target);

} // namespace Kv3Card
