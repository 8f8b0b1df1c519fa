#include "ScheduleSense.h"

#include "device_files/ValueText.h"

#include <QMap>
#include <QStringList>

using namespace Kv3Binary;

namespace ScheduleSense {
namespace {

// A time the grid cannot go past: adding a row or a lesson's length late in
// the day stops at it, so a row there most likely meant a later time.
constexpr std::int32_t LastMinute = 23 * 60 + 59;

QString RowsPlace(int zone, int first, int second)
{
    return QStringLiteral("(зона %1, строки %2 и %3)").arg(zone + 1).arg(first).arg(second);
}

QString LessonSpan(const TScheduleItem& item)
{
    return TimeToText(item.StartJob) + QStringLiteral("–") + TimeToText(item.EndJob);
}

TCardFinding Finding(TFindingSeverity severity, const QString& text, int zone, int row)
{
    return {.Severity = severity, .Text = text, .Zone = zone, .Row = row};
}

// By the minute, as the grid shows times: a lesson whose end the grid shows
// at its start rings both bells at once, whatever seconds the card holds.
bool EndsAfterStart(const TScheduleItem& item)
{
    return JobMinuteOfDay(item.EndJob) > JobMinuteOfDay(item.StartJob);
}

} // namespace

QString RowPlace(int zone, int row)
{
    return QStringLiteral("(зона %1, строка %2)").arg(zone + 1).arg(row);
}

TCardFindings ZoneFindings(const TScheduleItems& items, int zone, const std::vector<int>& rows)
{
    const auto number = [&rows](std::size_t i) { return i < rows.size() ? rows[i] : int(i) + 1; };
    TCardFindings findings;
    // The rows of each minute at which anything happens, a lesson's start and
    // end each once.
    QMap<std::int32_t, QList<int>> rowsAt;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TScheduleItem& item = items[i];
        const int row = number(i);
        if (item.IsLesson && !EndsAfterStart(item))
            findings << Finding(TFindingSeverity::Error,
                                QStringLiteral("Урок заканчивается раньше, чем начинается, или в ту же минуту: %1 %2")
                                    .arg(LessonSpan(item), RowPlace(zone, row)),
                                zone, row);
        const bool atLastMinute =
            JobMinuteOfDay(item.StartJob) == LastMinute || (item.IsLesson && JobMinuteOfDay(item.EndJob) == LastMinute);
        if (atLastMinute)
            findings << Finding(TFindingSeverity::Warning,
                                QStringLiteral("Время 23:59, вероятно, урезано до конца суток %1").arg(RowPlace(zone, row)),
                                zone, row);
        rowsAt[JobMinuteOfDay(item.StartJob)] << row;
        // A lesson that ends in the minute it starts is one row there, not
        // two events (one ending before it starts is reported above).
        if (item.IsLesson && JobMinuteOfDay(item.EndJob) != JobMinuteOfDay(item.StartJob))
            rowsAt[JobMinuteOfDay(item.EndJob)] << row;
    }
    // Two events of a zone at one minute: the controller starts both, and
    // the later music cuts the earlier one off.
    for (auto at = rowsAt.cbegin(); at != rowsAt.cend(); ++at) {
        const QList<int>& rowsThen = at.value();
        if (rowsThen.size() < 2)
            continue;
        QStringList numbers;
        for (int row : rowsThen)
            numbers << QString::number(row);
        findings << Finding(TFindingSeverity::Error,
                            QStringLiteral("Два события в одно время: %1:%2 (зона %3, строки %4)")
                                .arg(at.key() / 60, 2, 10, QLatin1Char('0'))
                                .arg(at.key() % 60, 2, 10, QLatin1Char('0'))
                                .arg(zone + 1)
                                .arg(numbers.join(QStringLiteral(", "))),
                            zone, rowsThen.first());
    }
    // Lessons of one zone that overlap: a bell of one rings inside the other.
    for (std::size_t a = 0; a < items.size(); ++a)
        for (std::size_t b = a + 1; b < items.size(); ++b) {
            const TScheduleItem& first = items[a];
            const TScheduleItem& second = items[b];
            if (!first.IsLesson || !second.IsLesson || !EndsAfterStart(first) || !EndsAfterStart(second))
                continue;
            if (JobSecondsOfDay(first.StartJob) < JobSecondsOfDay(second.EndJob)
                && JobSecondsOfDay(second.StartJob) < JobSecondsOfDay(first.EndJob))
                findings << Finding(TFindingSeverity::Warning,
                                    QStringLiteral("Уроки пересекаются: %1 и %2 %3")
                                        .arg(LessonSpan(first), LessonSpan(second),
                                             RowsPlace(zone, number(a), number(b))),
                                    zone, number(b));
        }
    return findings;
}

} // namespace ScheduleSense
