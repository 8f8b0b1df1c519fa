#pragma once

// The rows and settings every test folder builds its cards from, made with
// the device-file library: one meaning for each argument in every test.

#include "device_files/Kv3Binary.h"

#include <QString>

namespace TestCard {

// A job at a time of day. The media code is what the row stores, given
// explicitly: a name without a code is a row the editor would write as 0.
inline TScheduleJob Job(int hour, int minute, const QString& music = {}, int media = 0)
{
    TScheduleJob job;
    job.Hour = hour;
    job.Minute = minute;
    job.Music = music;
    job.MediaType = media;
    return job;
}

// The same at a second other than 0.
inline TScheduleJob Job(int hour, int minute, int second, const QString& music = {}, int media = 0)
{
    TScheduleJob job = Job(hour, minute, music, media);
    job.Second = second;
    return job;
}

inline TScheduleItem Event(const TScheduleJob& start)
{
    return TScheduleItem{false, start, TScheduleJob{}};
}

inline TScheduleItem Lesson(const TScheduleJob& start, const TScheduleJob& end)
{
    return TScheduleItem{true, start, end};
}

// A settings image with every named field away from its default and within
// its range, and every byte no field names holding a byte of its own, so that
// a byte lost or moved anywhere shows.
inline TBytes RichSettingsImage()
{
    using namespace Kv3Binary;
    TBytes image = NewSettingsImage();
    StampSaveTime(image, 0);
    const std::vector<bool> named = NamedSettingsBytes();
    for (std::int32_t offset = 0; offset < SettingsBlockSize; ++offset)
        if (!named[offset])
            image[offset] = static_cast<std::uint8_t>(offset * 7 + 3);
    WriteRangeField(image, SettingsRange::Timezone, -3);
    WriteRangeField(image, SettingsRange::SoundVolume, 7);
    WriteRangeField(image, SettingsRange::EncoderDivider, 3);
    WriteRangeField(image, SettingsRange::LcdBrightness, 8);
    WriteRangeField(image, SettingsRange::SlwBrightness, 2);
    WriteRangeField(image, SettingsRange::AudioLevel, 6);
    WriteRangeField(image, SettingsRange::AmpRelay, 2);
    WriteRangeField(image, SettingsRange::AmpLead, 42);
    WriteRangeField(image, SettingsRange::ModbusAddr, 200);
    WriteRangeField(image, SettingsRange::ExtClockPort, 33);
    WriteRangeField(image, SettingsRange::Rs485Speed, 2);
    WriteRangeField(image, SettingsRange::MzCount, 3);
    WriteRangeField(image, SettingsRange::MzDelay, 17);
    for (int offset : {SettingsOffset::InnerMuted, SettingsOffset::AmpInvert, SettingsOffset::SlwAuto,
                       SettingsOffset::MzEnabled, SettingsOffset::InternetEnabled})
        WriteFlag(image, offset, true);
    WriteFlag(image, SettingsOffset::ModbusMultiple, false);
    WriteExternalRelays(image, true);
    // Queue rows past the chosen length keep any byte, 200 among them.
    const std::uint8_t orders[4][4] = {{3, 9, 200, 1}, {1, 0, 7, 2}, {2, 0, 1, 3}, {3, 2, 1, 0}};
    for (int row = 0; row < 4; ++row)
        for (int position = 0; position < 4; ++position)
            WriteMzOrder(image, row, position, orders[row][position]);
    WriteMzRelayBySchedule(image, 1, false);
    WriteMzRelayBySchedule(image, 4, false);
    WriteMzRelayZone(image, 1, 1, true);
    WriteMzRelayZone(image, 3, 0, true);  // ticked while relay 4 works by the schedule
    WriteMzRelayZone(image, 4, 3, true);
    WriteIpText(image, SettingsOffset::Ntp1, QStringLiteral("192.168.1.10"), QString());
    WriteIpText(image, SettingsOffset::Ntp2, QStringLiteral("10.0.0.255"), QString());
    RestampSettingsImage(image);
    return image;
}

} // namespace TestCard
