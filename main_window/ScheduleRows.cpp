#include "ScheduleRows.h"

#include "platform/Exception.h"
#include "device_files/DaySchedule.h"
#include "device_files/ValueText.h"

using namespace Kv3Binary;

namespace {

// A row the card never held starts at 08:00:00 with no music and no relay
// actions; its end job is a copy of it.
TScheduleItem NewScheduleItem()
{
    TScheduleItem item;
    SetJobTime(item.StartJob, 8, 0, 0);
    item.EndJob = item.StartJob;
    return item;
}

} // namespace

bool TGridRow::operator==(const TGridRow& other) const
{
    return Cells == other.Cells && Origin.isValid() == other.Origin.isValid()
           && (!Origin.isValid() || Origin.value<TScheduleItem>() == other.Origin.value<TScheduleItem>());
}

namespace ScheduleRows {

bool IsLessonRow(const QString& type, const QString& end)
{
    const QString kind = LowerAscii(TrimText(type));
    return kind == LessonText || kind == QLatin1String("lesson") || !TrimText(end).isEmpty();
}

TGridRows ItemRows(const TScheduleItems& items)
{
    TGridRows rows;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const TScheduleItem& item = items[k];
        TGridRow row;
        row.Cells << QString::number(k + 1) << (item.IsLesson ? LessonText : EventText) << TimeToText(item.StartJob)
                  << (item.IsLesson ? TimeToText(item.EndJob) : QString()) << MusicDisplayText(item.StartJob)
                  << (item.IsLesson ? MusicDisplayText(item.EndJob) : QString());
        for (int relay = 0; relay < RelaysPerJob; ++relay)
            row.Cells << RelayToText(item.StartJob.Relays[relay]);
        row.Origin = QVariant::fromValue(item);
        rows << row;
    }
    if (rows.isEmpty())
        rows << TGridRow{QStringList(ScheduleColumn::Count, QString()), QVariant()};
    return rows;
}

TGridRows ZoneRows(const TBytes& dayImage, int zone)
{
    return ItemRows(DecodeZone(dayImage, zone));
}

TScheduleItems RowItems(const TGridRows& rows, std::vector<int>& gridRows)
{
    TScheduleItems items;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const int row = int(index) + 1;
        const QStringList& cells = rows[index].Cells;
        if (TrimText(cells.value(ScheduleColumn::Start)).isEmpty())
            continue;
        // The seconds, the end job's relays and the SD/Flash choice are not on
        // screen: they come from the row itself, whatever rows were deleted
        // above it.
        const QVariant& origin = rows[index].Origin;
        TScheduleItem item = origin.isValid() ? origin.value<TScheduleItem>() : NewScheduleItem();
        std::int32_t hour = 0, minute = 0, second = 0;
        if (!TryParseTime(cells.value(ScheduleColumn::Start), hour, minute, second))
            throw Exception(QStringLiteral("Неверное время начала в строке %1").arg(row));
        SetJobTime(item.StartJob, hour, minute, 0);
        item.IsLesson = IsLessonRow(cells.value(ScheduleColumn::Type), cells.value(ScheduleColumn::End));
        if (item.IsLesson) {
            if (!TryParseTime(cells.value(ScheduleColumn::End), hour, minute, second))
                throw Exception(QStringLiteral("Неверное время окончания в строке %1").arg(row));
            SetJobTime(item.EndJob, hour, minute, 0);
        }
        SetJobMusicFromText(item.StartJob, cells.value(ScheduleColumn::StartMusic));
        if (item.IsLesson)
            SetJobMusicFromText(item.EndJob, cells.value(ScheduleColumn::EndMusic));
        // The relays hidden while external relays are off keep their cells,
        // which nothing edits then: a card whose external relays are only
        // switched off for a while gets them back unchanged.
        for (int relay = 0; relay < RelaysPerJob; ++relay) {
            TRelaySetting setting;
            if (!TryParseRelay(cells.value(ScheduleColumn::FirstRelay + relay), setting))
                throw Exception(QStringLiteral("Неверное действие реле в строке %1, Реле %2").arg(row).arg(relay + 1));
            item.StartJob.Relays[relay] = setting;
        }
        items.push_back(item);
        gridRows.push_back(row);
    }
    return items;
}

} // namespace ScheduleRows
