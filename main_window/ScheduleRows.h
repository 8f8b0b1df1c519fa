#pragma once

// The rows of one zone as the schedule grid shows them, and the way between
// them and the zone's schedule rows: a row's cells are texts, and each row
// carries the schedule row it was shown from, so the values the grid does not
// show (seconds, the end job's relays, SD card or Flash memory) stay with
// their row when rows above it are added or deleted. No widgets: the page,
// its undo snapshots and the tests share these.

#include "device_files/ScheduleZone.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <vector>

Q_DECLARE_METATYPE(TScheduleItem)

namespace ScheduleColumn {
constexpr int Number = 0;
constexpr int Type = 1;
constexpr int Start = 2;
constexpr int End = 3;
constexpr int StartMusic = 4;
constexpr int EndMusic = 5;
constexpr int FirstRelay = 6;
constexpr int Count = 11;

// The columns' widths at 96 DPI: number, type, start, end, the two music
// columns (which then share the room left), and each relay column.
constexpr int Width(int col)
{
    constexpr int widths[FirstRelay] = {35, 70, 82, 82, 260, 260};
    return col < FirstRelay ? widths[col] : 64;
}
// The music columns never shrink below this, however narrow the window.
constexpr int MinMusicWidth = 120;
} // namespace ScheduleColumn

// The type cell of a lesson row and of a single event row.
inline const QString LessonText = QStringLiteral("урок");
inline const QString EventText = QStringLiteral("событие");

// One data row as the grid holds it: its cells, and the schedule row it was
// shown from as RowOrigin gives it. Copies share both, so snapshots of a zone
// cost little beyond the rows that changed.
struct TGridRow
{
    QStringList Cells;
    QVariant Origin;
    bool operator==(const TGridRow& other) const;
};
using TGridRows = QList<TGridRow>;

// A cell of the grid: its column and its row (from 1).
struct TGridCell
{
    int Col = ScheduleColumn::Type;
    int Row = 1;
};

namespace ScheduleRows {

// A lesson's row, by its type and end cells: its type says so ("урок", or
// "lesson" as typed in other copies of a schedule) or it has an end time.
// Only such a row has an end and end music.
bool IsLessonRow(const QString& type, const QString& end);

// The rows the grid shows for a zone's schedule rows, numbered from 1; an
// empty zone shows one empty row to type into.
TGridRows ItemRows(const TScheduleItems& items);
// The rows of zone of a day image.
TGridRows ZoneRows(const TBytes& dayImage, int zone);

// The rows with a start time as schedule rows, each with its grid row (from
// 1) in gridRows; raises for a cell that does not parse, naming its row.
TScheduleItems RowItems(const TGridRows& rows, std::vector<int>& gridRows);

} // namespace ScheduleRows
