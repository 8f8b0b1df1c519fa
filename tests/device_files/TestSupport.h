#pragma once

// Small helpers shared by the device-file tests: byte vectors from hex text,
// and the message of the exception an operation raises.

#include "device_files/Kv3Binary.h"
#include "TestCards.h"

#include <QByteArray>
#include <QString>
#include <typeinfo>

inline TBytes Hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return TBytes(bytes.begin(), bytes.end());
}

inline QByteArray ToHex(const TBytes& bytes, std::size_t from, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data() + from), qsizetype(count)).toHex(' ');
}

// The message of the exception of exactly type E that action raises; a
// marker text when it raises nothing or something else.
template <typename E, typename F>
QString ErrorOf(F&& action)
{
    try {
        action();
    } catch (const Exception& error) {
        if (typeid(error) != typeid(E))
            return QStringLiteral("<wrong exception type: %1>").arg(error.Message());
        return error.Message();
    }
    return QStringLiteral("<no exception>");
}

template <typename F>
QString FormatErrorOf(F&& action)
{
    return ErrorOf<EKv3FormatError>(std::forward<F>(action));
}

// Raw edits of one zone of a day image, for building broken zones that the
// encoder would never write.
inline void PutZoneCounts(TBytes& image, int zone, int events, int rows)
{
    Kv3Binary::PutU16(image, Kv3Binary::ZoneEventsOffset(zone), std::uint32_t(events));
    Kv3Binary::PutU16(image, Kv3Binary::ZoneRowsOffset(zone), std::uint32_t(rows));
}

inline void PutRow(TBytes& image, int zone, int row, int start, int end)
{
    Kv3Binary::PutU8(image, Kv3Binary::ZoneRowsOffset(zone) + 4 + 2 * row, std::uint32_t(start));
    Kv3Binary::PutU8(image, Kv3Binary::ZoneRowsOffset(zone) + 5 + 2 * row, std::uint32_t(end));
}

inline void PutEvent(TBytes& image, int zone, int event, std::uint8_t hourBcd, std::uint8_t minuteBcd, int backReference)
{
    const std::int32_t rec = Kv3Binary::EventRecordOffset(zone, event);
    Kv3Binary::PutU8(image, rec, hourBcd);
    Kv3Binary::PutU8(image, rec + 1, minuteBcd);
    Kv3Binary::PutU16(image, rec + 14, std::uint32_t(backReference));
}

using TestCard::Job;

// A row in short: an event, or a lesson, whose music plays from the card.
inline int MediaFor(const QString& music)
{
    return music.isEmpty() ? 0 : 1;
}

inline TScheduleItem Event(int hour, int minute, const QString& music = {})
{
    return TestCard::Event(Job(hour, minute, music, MediaFor(music)));
}

inline TScheduleItem Lesson(int startHour, int startMinute, int endHour, int endMinute, const QString& music = {})
{
    return TestCard::Lesson(Job(startHour, startMinute, music, MediaFor(music)), Job(endHour, endMinute, music, MediaFor(music)));
}
