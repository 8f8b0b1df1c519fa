/*
 * Moves chosen rows in time and builds a zone's lessons from a template, working on whole minutes
 * of the day while keeping each job's seconds. ShiftTimes checks every row of every target before
 * changing any, so a refusal leaves all targets as they were. BuildLessons lays the lessons out
 * one after another, then checks them against the zone's capacity. Both raise Exception with a
 * message naming the offending rows or lesson.
 */
#include "ScheduleTools.h"

#include "device_files/DaySchedule.h"
#include "device_files/ValueText.h"
#include "platform/Exception.h"

#include <QStringList>

namespace ScheduleTools {

namespace {

void SetMinuteOfDay(TScheduleJob& job, int minute)
{
    // Splits the minute of the day into hours and minutes, so 605 becomes 10:05 and the job's
    // seconds stay as they were.
    Kv3Binary::SetJobTime(job, minute / 60, minute % 60, job.Second);
}

bool InDay(int minute)
{
    // With 1440 minutes per day, 1439 (23:59) is the last minute accepted.
    return minute >= 0 && minute < MinutesPerDay;
}

// "строка 3" or "строки 3, 4, 7".
QString RowList(const QStringList& rows)
{
    return (rows.size() == 1 ? QStringLiteral("строка ") : QStringLiteral("строки ")) + rows.join(QStringLiteral(", "));
}

} // namespace

void ShiftTimes(std::vector<TShiftTarget>& targets, int minutes)
{
    QStringList refused;
    // This first pass only collects refusals: shifting by -30, a start at 00:10 gives -20 and is
    // refused.
    for (const TShiftTarget& target : targets) {
        QStringList rows;
        for (int row : target.Rows) {
            const TScheduleItem& item = target.Items.at(row);
            if (!InDay(Kv3Binary::JobMinuteOfDay(item.StartJob) + minutes)
                || (item.IsLesson && !InDay(Kv3Binary::JobMinuteOfDay(item.EndJob) + minutes)))
                rows << QString::number(row + 1);
        }
        if (!rows.isEmpty())
            refused << QStringLiteral("зона %1, %2").arg(target.Zone + 1).arg(RowList(rows));
    }
    if (!refused.isEmpty())
        throw Exception(QStringLiteral("Время выйдет за пределы 00:00–23:59, ничего не изменено:\r\n")
                        + refused.join(QStringLiteral("\r\n")));
    // Only reached when no row was refused, which is what makes the shift all or nothing.
    for (TShiftTarget& target : targets)
        for (int row : target.Rows) {
            TScheduleItem& item = target.Items.at(row);
            SetMinuteOfDay(item.StartJob, Kv3Binary::JobMinuteOfDay(item.StartJob) + minutes);
            if (item.IsLesson)
                SetMinuteOfDay(item.EndJob, Kv3Binary::JobMinuteOfDay(item.EndJob) + minutes);
        }
}

TScheduleItems BuildLessons(const TLessonTemplate& lessons)
{
    if (lessons.LessonCount < 1 || lessons.LessonCount > Kv3Binary::MaxZoneRows)
        throw Exception(QStringLiteral("Число уроков: от 1 до %1").arg(Kv3Binary::MaxZoneRows));
    // Six lessons need exactly five breaks.
    if (lessons.Breaks.size() != static_cast<std::size_t>(lessons.LessonCount - 1))
        throw Exception(QStringLiteral("Перемен должно быть на одну меньше, чем уроков"));
    TScheduleItems items;
    int start = lessons.FirstStart;
    for (int k = 0; k < lessons.LessonCount; ++k) {
        // With FirstStart 480, LessonMinutes 45 and a 10-minute break, lesson 1 runs 480–525 and
        // lesson 2 starts at 535.
        const int end = start + lessons.LessonMinutes;
        if (!InDay(start) || !InDay(end))
            throw Exception(QStringLiteral("Урок %1 закончится после 23:59: уроки не умещаются в сутки").arg(k + 1));
        TScheduleItem item;
        item.IsLesson = true;
        item.StartJob = lessons.StartJob;
        item.EndJob = lessons.EndJob;
        // Zeroing the seconds puts every bell on the whole minute, whatever seconds the template
        // jobs hold.
        item.StartJob.Second = 0;
        item.EndJob.Second = 0;
        SetMinuteOfDay(item.StartJob, start);
        SetMinuteOfDay(item.EndJob, end);
        items.push_back(item);
        // The last lesson takes no break, so Breaks[k] is never read past its end.
        if (k + 1 < lessons.LessonCount)
            start = end + lessons.Breaks[k];
    }
    // The zone's own limit, as a save would meet it: a lesson is two events.
    if (!Kv3Binary::ZoneCapacityFault(items).isEmpty())
        throw Exception(QStringLiteral("Уроков больше, чем вмещает зона: не больше %1 (в зоне до %2 событий, "
                                       "а у урока их два, начало и конец)")
                            .arg((Kv3Binary::MaxZoneEvents - 1) / 2)
                            .arg(Kv3Binary::MaxZoneEvents - 1));
    return items;
}

} // namespace ScheduleTools
