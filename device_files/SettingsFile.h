#pragma once

// STNG.BIN: the four accepted forms, the 9864-byte version 7 working image,
// and the layouts written for each firmware generation.

#include "DayFile.h"

namespace Kv3Binary {

constexpr std::int32_t SettingsLegacySize = 8740;
constexpr std::int32_t SettingsV5Size = 9860;
constexpr std::int32_t SettingsImageSize = 9864;

// The form a settings file was read from: 8740 ("legacy"), 5, 6 or 7.
// Throws as NormalizeSettingsImage does for anything it refuses.
int SettingsFileVersion(const TBytes& bytes);

TBytes NormalizeSettingsImage(const TBytes& bytes);
TBytes NewSettingsImage();
void RestampSettingsImage(TBytes& image);
TBytes BuildSettingsFile(const TBytes& image, TKv3FirmwareFormat target);
std::uint8_t NormalizeRs485Byte(std::uint8_t value);

} // namespace Kv3Binary
