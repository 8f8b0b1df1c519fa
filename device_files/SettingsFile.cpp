#include "SettingsFile.h"

#include "SettingsFields.h"

namespace Kv3Binary {
namespace {

constexpr std::int32_t LegacyCrcPos = 8736;       // also the length of settings block A
constexpr std::int32_t V5VersionPos = 9852;
constexpr std::int32_t V5CrcPos = 9856;
constexpr std::int32_t ImageVersionPos = 9856;
constexpr std::int32_t ImageCrcPos = 9860;
constexpr std::int32_t LegacyVersion = 8740;      // the legacy form has no version word

// Version 5 lacks the RS-485 byte and its three padding bytes: everything
// from image offset 8744 lies four bytes lower in the file.
struct TBlockMove
{
    std::int32_t ImagePos;
    std::int32_t FilePos;
    std::int32_t Count;
};
constexpr TBlockMove V5Blocks[] = {
    {0, 0, 8740},          // blocks A and B
    {8744, 8740, 1112},    // blocks C, D and E
};

[[noreturn]] void ThrowUnsupportedSize(std::size_t length)
{
    throw EKv3FormatError(QStringLiteral("STNG.BIN has unsupported size %1").arg(length));
}

} // namespace

int SettingsFileVersion(const TBytes& bytes)
{
    switch (bytes.size()) {
    case SettingsLegacySize:
        if (CrcMatches(bytes, LegacyCrcPos))
            return LegacyVersion;
        break;
    case SettingsImageSize: {
        const int version = GetU16(bytes, ImageVersionPos);
        if ((version != 6 && version != 7) || !CrcMatches(bytes, ImageCrcPos))
            throw EKv3FormatError(QStringLiteral("STNG.BIN has invalid version or CRC"));
        return version;
    }
    case SettingsV5Size:
        if (GetU16(bytes, V5VersionPos) == 5 && CrcMatches(bytes, V5CrcPos))
            return 5;
        break;
    default:
        break;
    }
    ThrowUnsupportedSize(bytes.size());
}

TBytes NormalizeSettingsImage(const TBytes& bytes)
{
    TBytes image;
    switch (SettingsFileVersion(bytes)) {
    case LegacyVersion:
        // Everything the legacy form lacks keeps its default value.
        image = NewSettingsImage();
        CopyBytes(bytes, 0, image, 0, LegacyCrcPos);
        break;
    case 6:
        // Version 6 kept only a yes/no flag for the fast RS-485 speed.
        image = bytes;
        PutU8(image, SettingsOffset::Rs485Speed, GetU8(image, SettingsOffset::Rs485Speed) != 0 ? 2 : 0);
        break;
    case 7:
        image = bytes;
        PutU8(image, SettingsOffset::Rs485Speed, NormalizeRs485Byte(GetU8(image, SettingsOffset::Rs485Speed)));
        break;
    case 5:
        image.assign(SettingsImageSize, 0);
        for (const TBlockMove& block : V5Blocks)
            CopyBytes(bytes, block.FilePos, image, block.ImagePos, block.Count);
        break;
    }
    PutU16(image, ImageVersionPos, 7);
    StampCrc(image, ImageCrcPos);
    return image;
}

TBytes NewSettingsImage()
{
    TBytes image(SettingsImageSize, 0);
    PutU8(image, SettingsOffset::MzCount, 1);
    // Queue order for r + 1 zones: zones 0..r in turn.
    for (std::int32_t row = 0; row < 4; ++row)
        for (std::int32_t position = 0; position <= row; ++position)
            PutU8(image, SettingsOffset::MzOrderTable + 4 * row + position, static_cast<std::uint32_t>(position));
    FillBytes(image, SettingsOffset::MzRelayBySchedule, 5, 1);
    PutU8(image, SettingsOffset::ModbusAddr, 0x20);
    PutU8(image, SettingsOffset::ModbusMultiple, 1);
    PutU8(image, SettingsOffset::Rs485Speed, 1);
    PutU16(image, ImageVersionPos, 7);
    StampCrc(image, ImageCrcPos);
    return image;
}

void RestampSettingsImage(TBytes& image)
{
    if (image.size() != std::size_t(SettingsImageSize))
        image = NormalizeSettingsImage(image);
    PutU8(image, SettingsOffset::Rs485Speed, NormalizeRs485Byte(GetU8(image, SettingsOffset::Rs485Speed)));
    PutU16(image, ImageVersionPos, 7);
    StampCrc(image, ImageCrcPos);
}

TBytes BuildSettingsFile(const TBytes& image, TKv3FirmwareFormat target)
{
    // Normalising first means a damaged working image raises here and
    // nothing is written.
    const TBytes work = NormalizeSettingsImage(image);
    if (target == TKv3FirmwareFormat::ffFebruary2026) {
        TBytes file(SettingsLegacySize, 0);
        CopyBytes(work, 0, file, 0, LegacyCrcPos);
        StampCrc(file, LegacyCrcPos);
        return file;
    }
    TBytes file(SettingsV5Size, 0);
    for (const TBlockMove& block : V5Blocks)
        CopyBytes(work, block.ImagePos, file, block.FilePos, block.Count);
    PutU16(file, V5VersionPos, 5);
    StampCrc(file, V5CrcPos);
    return file;
}

std::uint8_t NormalizeRs485Byte(std::uint8_t value)
{
    return value <= 2 ? value : 0;
}

} // namespace Kv3Binary
