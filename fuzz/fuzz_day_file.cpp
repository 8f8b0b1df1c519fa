// Day files: container check, zone decoding, validation, and the promise
// that whatever the decoder shows, the encoder turns into a valid file.

#include "FuzzCheck.h"

#include "device_files/Kv3Binary.h"

using namespace Kv3Binary;

namespace {

void RunDay(const TBytes& bytes)
{
    TBytes image;
    try {
        image = NormalizeDayImage(bytes);
    } catch (const EKv3FormatError&) {
        return;
    }
    try {
        BuildDayFile(image);
    } catch (const EKv3FormatError&) {
        // a payload that fails validation is refused, never written
    }
    TBytes reencoded = image;
    bool encodable = true;
    for (int zone = 0; zone < ZoneCount && encodable; ++zone) {
        try {
            EncodeZone(reencoded, zone, DecodeZone(image, zone));
        } catch (const EKv3FormatError&) {
            encodable = false;  // more rows or events than a zone may hold
        }
    }
    if (!encodable)
        return;
    try {
        const TBytes file = BuildDayFile(reencoded);
        FuzzCheck(file.size() == std::size_t(DayPlainFileSize), "a built day file has the plain size");
    } catch (const EKv3FormatError&) {
        FuzzCheck(false, "an encoded zone passes validation");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBytes input(data, data + size);
    // A mutated file almost never keeps its CRC; restamping an input of a
    // day file's size lets the fuzzer past the container into validation
    // and the zone codec. As it came, such an input would only fail the CRC
    // check, which the unit tests cover, at the cost of one more pass.
    if (size == std::size_t(DayImageSize)) {
        PutU16(input, DayPayloadSize, 1);
        StampCrc(input, DayPlainFileSize);
    } else if (size == std::size_t(DayPlainFileSize)) {
        StampCrc(input, DayPayloadSize);
    }
    RunDay(input);
    return 0;
}
