#pragma once

// Small value rules that several kv3card commands share: how a save-time
// stamp is shown.

#include "device_files/BinaryPrimitives.h"

namespace Kv3Card {

// "YYYY-MM-DD hh:mm:ss" for a well-formed stamp at pos, otherwise the 8
// bytes in hex, so a damaged stamp is still shown exactly.
QString SaveStampText(const TBytes& bytes, std::int32_t pos);

} // namespace Kv3Card
