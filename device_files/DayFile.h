#pragma once

// The day file container: a 110048-byte working image (payload, version word
// 1, CRC) or the 110044-byte plain form (payload, CRC) the editor writes.

#include "BinaryPrimitives.h"

enum class TKv3FirmwareFormat : std::uint8_t {
    ffSeptember2026 = 0,
    ffFebruary2026 = 1,
};

namespace Kv3Binary {

constexpr std::int32_t DayPayloadSize = 110040;
constexpr std::int32_t DayPlainFileSize = 110044;
constexpr std::int32_t DayImageSize = 110048;

QString FirmwareCaption(TKv3FirmwareFormat format);

TBytes NormalizeDayImage(const TBytes& bytes);
TBytes NewDayImage();
void RestampDayImage(TBytes& image);
TBytes BuildDayFile(const TBytes& image);

} // namespace Kv3Binary
