// Settings files: every accepted form normalises to the working image, and
// the file written for either firmware reads back to the same file.

#include "FuzzCheck.h"

#include "device_files/Kv3Binary.h"

using namespace Kv3Binary;

namespace {

void RunSettings(const TBytes& bytes)
{
    TBytes image;
    try {
        image = NormalizeSettingsImage(bytes);
    } catch (const EKv3FormatError&) {
        return;
    }
    FuzzCheck(image.size() == std::size_t(SettingsImageSize), "the working image has 9864 bytes");
    FuzzCheck(GetU8(image, SettingsOffset::Rs485Speed) <= 2, "the RS-485 speed is a known code");
    SettingsFileVersion(bytes);
    for (const TKv3FirmwareFormat target : {TKv3FirmwareFormat::ffSeptember2026, TKv3FirmwareFormat::ffFebruary2026}) {
        const TBytes file = BuildSettingsFile(image, target);
        FuzzCheck(BuildSettingsFile(NormalizeSettingsImage(file), target) == file,
                  "a written settings file reads back to the same file");
    }
}

void RestampAndRun(const TBytes& input, std::int32_t crcPos)
{
    TBytes fixed = input;
    StampCrc(fixed, crcPos);
    RunSettings(fixed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TBytes input(data, data + size);
    RunSettings(input);
    // Restamp the CRC of each form so mutations reach the conversions.
    if (size == std::size_t(SettingsImageSize))
        RestampAndRun(input, SettingsImageSize - 4);
    else if (size == std::size_t(SettingsV5Size))
        RestampAndRun(input, SettingsV5Size - 4);
    else if (size == std::size_t(SettingsLegacySize))
        RestampAndRun(input, SettingsLegacySize - 4);
    return 0;
}
