#pragma once

// A day file as JSON: its form, save-time stamp and the rows of its four
// zones in decoded order; and the day file built back from such JSON.

#include "JsonText.h"

#include "device_files/BinaryPrimitives.h"

#include <QJsonValue>

namespace Kv3Card {

// Raises EKv3FormatError for a container the controller would refuse.
TJsonNode DayFileToJson(const TBytes& fileBytes);

// The plain-form file, stamped now and validated; raises with the place in
// the document for anything out of range.
TBytes DayFileFromJson(const QJsonValue& document);

} // namespace Kv3Card
