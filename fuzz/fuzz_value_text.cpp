// The texts typed into the grid and the settings page: times, relay actions,
// media types, the music cell and IPv4 addresses. What a parser accepts is
// in range, and what the editor shows parses back to the same value.

#include "FuzzCheck.h"

#include "device_files/Kv3Binary.h"

using namespace Kv3Binary;

// The input is decoded as UTF-8, which turns invalid sequences into replacement characters, so
// each parser below gets the same text, and the music cell and media-type parser see any text at
// all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    // The -1 seeds sit outside every accepted range, so a successful parse that left a field
    // unwritten fails the range check.
    std::int32_t hour = -1, minute = -1, second = -1;
    if (TryParseTime(text, hour, minute, second)) {
        FuzzCheck(hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second == 0, "a parsed time is a time of day");
        TScheduleJob job;
        SetJobTime(job, hour, minute, second);
        // Round trip, e.g. "7:05" parses to 7 and 5 and shows as "07:05", so the prefixed form is
        // accepted as well as the exact text.
        FuzzCheck(TimeToText(job) == text || TimeToText(job) == QLatin1Char('0') + text,
                  "a parsed time shows as typed, a one-digit hour with its leading zero");
    }

    TRelaySetting relay;
    if (TryParseRelay(text, relay)) {
        FuzzCheck(relay.Action >= 0 && relay.Action <= 7, "a parsed relay action is a code");
        FuzzCheck(relay.Seconds >= 0 && relay.Seconds <= 4095, "an impulse lasts 0..4095 s");
        TRelaySetting shown;
        FuzzCheck(TryParseRelay(RelayToText(relay), shown), "a shown relay parses");
        // For actions 5 and 7, the shown text only has to parse; for 6, the seconds must come back
        // as well.
        if (relay.Action != 5 && relay.Action != 7)
            FuzzCheck(shown.Action == relay.Action && (relay.Action != 6 || shown.Seconds == relay.Seconds),
                      "a shown relay parses back to the same action");
    }

    // The default 99 lies outside the codes 0..3, so it tells an unrecognised text apart from a
    // parsed code.
    const std::int32_t media = ParseMediaType(text, 99);
    FuzzCheck((media >= 0 && media <= 3) || media == 99, "a parsed media type is a code or the default");

    TScheduleJob job;
    // The first byte picks the prior media type 0..3, so the cell is set from every starting type;
    // an empty input starts at 0.
    job.MediaType = size > 0 ? data[0] % 4 : 0;
    SetJobMusicFromText(job, text);
    FuzzCheck(job.MediaType >= 0 && job.MediaType <= 3, "the music cell sets a media type");
    FuzzCheck(job.MediaType != 3 || job.Music.isEmpty(), "stop has no music");
    FuzzCheck(job.Music == TrimText(job.Music), "music names are trimmed");
    // Called only so that every resulting job is displayed once; its text is not checked.
    MusicDisplayText(job);

    std::uint32_t address = 0;
    if (TryParseIp(text, address)) {
        std::uint32_t shown = 1;
        FuzzCheck(TryParseIp(IpToText(address), shown) && shown == address, "a shown address parses back");
    }
    return 0;
}
