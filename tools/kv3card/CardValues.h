#pragma once

// Small value rules that several kv3card commands share: how a save-time
// stamp is shown, and which music names the controller can store.

#include "device_files/BinaryPrimitives.h"

namespace Kv3Card {

// "YYYY-MM-DD hh:mm:ss" for a well-formed stamp at pos, otherwise the 8
// bytes in hex, so a damaged stamp is still shown exactly.
QString SaveStampText(const TBytes& bytes, std::int32_t pos);

// The longest music name an event record holds (a 256-byte field that always
// keeps its terminating zero).
constexpr int MaxMusicNameBytes = 255;

// Empty when the name can be stored as it is; otherwise why not (Russian,
// like the controller's other card messages): the library's rule for every
// music name, and code page 866 and the field's length.
QString MusicNameProblem(const QString& name);

} // namespace Kv3Card
