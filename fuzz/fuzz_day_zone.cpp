// One zone of a day image: its event area and row table come from the
// input, spliced into a valid image and restamped, so that every input
// reaches the zone decoder and the validation instead of dying at the
// container's CRC, and an input is 27 KB, not a whole 110 KB file.

#include "FuzzCheck.h"

#include "device_files/Kv3Binary.h"

#include <algorithm>

using namespace Kv3Binary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const TBytes valid = NewDayImage();
    static TBytes image = valid;
    // The first byte picks the zone; the rest is its event area and then its
    // row table, padded with zeros.
    const std::int32_t zone = data[0] % ZoneCount;
    const std::size_t events = std::min<std::size_t>(size - 1, ZoneEventAreaSize);
    const std::size_t rows = std::min<std::size_t>(size - 1 - events, ZoneRowTableSize);
    std::copy(valid.begin() + ZoneEventsOffset(zone), valid.begin() + ZoneEventsOffset(zone) + ZoneEventAreaSize,
              image.begin() + ZoneEventsOffset(zone));
    std::copy(valid.begin() + ZoneRowsOffset(zone), valid.begin() + ZoneRowsOffset(zone) + ZoneRowTableSize,
              image.begin() + ZoneRowsOffset(zone));
    std::copy(data + 1, data + 1 + events, image.begin() + ZoneEventsOffset(zone));
    std::copy(data + 1 + events, data + 1 + events + rows, image.begin() + ZoneRowsOffset(zone));
    RestampDayImage(image);

    bool countsFit = true;
    try {
        CheckZoneCounts(image, zone);
    } catch (const EKv3FormatError&) {
        countsFit = false;
    }
    TScheduleItems items;
    try {
        items = DecodeZone(image, zone);
        FuzzCheck(countsFit, "a zone that decodes has counts that fit");
        FuzzCheck(items.size() <= std::size_t(MaxZoneRows), "a decoded zone has at most 50 rows");
    } catch (const EKv3FormatError&) {
        FuzzCheck(!countsFit, "a zone whose counts fit decodes");
    }
    TBytes validated = image;
    try {
        ValidateDayImage(validated);
        FuzzCheck(countsFit, "a valid zone has counts that fit");
        for (const TScheduleItem& item : items)
            FuzzCheck(MusicNameFault(item.StartJob.Music).isEmpty() && MusicNameFault(item.EndJob.Music).isEmpty(),
                      "a valid day names no music the rule refuses");
    } catch (const EKv3FormatError&) {
        // refused: never written
    }
    return 0;
}
