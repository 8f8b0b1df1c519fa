#include "DayFile.h"

#include "DaySchedule.h"

namespace Kv3Binary {
namespace {

constexpr std::int32_t VersionPos = DayPayloadSize;      // 110040
constexpr std::int32_t ImageCrcPos = DayPlainFileSize;   // 110044
constexpr std::uint16_t DayVersion = 1;

} // namespace

QString FirmwareCaption(TKv3FirmwareFormat format)
{
    return format == TKv3FirmwareFormat::ffFebruary2026 ? QStringLiteral("FW12.02.2026")
                                                        : QStringLiteral("FW09.09.2026");
}

TBytes NormalizeDayImage(const TBytes& bytes)
{
    const auto length = static_cast<std::int32_t>(bytes.size());
    if (length == DayImageSize) {
        if (GetU16(bytes, VersionPos) != DayVersion || !CrcMatches(bytes, ImageCrcPos))
            throw EKv3FormatError(QStringLiteral("DAYx.BIN has invalid version or CRC"));
        return bytes;
    }
    if (length == DayPlainFileSize) {
        const std::uint32_t payloadCrc = Stm32Crc(bytes, DayPayloadSize);
        if (GetU32(bytes, DayPayloadSize) == payloadCrc) {
            TBytes image(DayImageSize, 0);
            CopyBytes(bytes, 0, image, 0, DayPayloadSize);
            PutU16(image, VersionPos, DayVersion);
            // The image's checksum goes on from the payload's over the
            // version word.
            PutU32(image, ImageCrcPos, Stm32CrcFrom(payloadCrc, image, DayPayloadSize, ImageCrcPos));
            return image;
        }
    }
    throw EKv3FormatError(QStringLiteral("DAYx.BIN has unsupported size %1").arg(length));
}

TBytes NewDayImage()
{
    // A load makes one for every day it does not find; its checksum over
    // 110 KB is worked out once.
    static const TBytes blank = [] {
        TBytes image(DayImageSize, 0);
        PutU16(image, VersionPos, DayVersion);
        StampCrc(image, ImageCrcPos);
        return image;
    }();
    return blank;
}

void RestampDayImage(TBytes& image)
{
    if (image.size() != std::size_t(DayImageSize))
        image = NormalizeDayImage(image);
    PutU16(image, VersionPos, DayVersion);
    StampCrc(image, ImageCrcPos);
}

TBytes BuildDayFile(const TBytes& image)
{
    // Validation normalises header words and unused row entries; that
    // happens on this copy only, the caller's working image stays as it is.
    TBytes work = NormalizeDayImage(image);
    ValidateDayImage(work);
    TBytes file(DayPlainFileSize, 0);
    CopyBytes(work, 0, file, 0, DayPayloadSize);
    StampCrc(file, DayPayloadSize);
    return file;
}

} // namespace Kv3Binary
