#pragma once

// What is wrong with a card as a school's schedule, beyond the bytes a save
// refuses: files that do not validate, music the rows name that is not on
// the card or cannot be played, names the list cannot hold, lessons that end
// before they start or overlap, events at the same minute, times pushed
// against the end of the day, list entries without their file, leftovers of
// interrupted saves and names a FAT card could not hold side by side.
// `kv3card check` checks the files lying on a card; the editor checks the
// card it holds (its schedules, settings and list as they would be saved)
// together with the card's folders as they lie. Both print the findings in
// the same words.

#include "device_files/ScheduleZone.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class TKv3Card;

enum class TFindingSeverity {
    // The controller will misbehave: a bell plays nothing, a file is refused.
    Error,
    // Probably a mistake; the controller copes.
    Warning,
};

// One finding: what is wrong, in Russian, and where. File is the card file
// it is about (a day file, STNG.BIN, MUSIC.TXT, a file of a card folder);
// Day and Zone count from 0, Row is the row as the page numbers it (the
// schedule grid's or the music list's, from 1); -1 and 0 when the finding
// is about no day, zone or row.
struct TCardFinding
{
    TFindingSeverity Severity = TFindingSeverity::Error;
    QString Text;
    QString File;
    int Day = -1;
    int Zone = -1;
    int Row = 0;
    bool operator==(const TCardFinding&) const = default;
};

using TCardFindings = QList<TCardFinding>;

// Whether a music file can be played, from its headers only: the audio
// engine's cheap check, handed in so that the card does not depend on it.
using TMusicProbe = std::function<bool(const QString& path)>;

// The rows of one zone as a view shows them, when that is not the order
// the card keeps them in (a zone being edited): Rows[i] is the number the
// view gives Items[i]. The check then names that zone's rows so. Refusal,
// when not empty, is why the card could not store them (more than a zone
// holds, a name the file cannot hold): the view keeps them until they are
// mended, and the check takes them in place of those the card holds there.
struct TShownZone
{
    int Day = -1;
    int Zone = -1;
    TScheduleItems Items;
    std::vector<int> Rows;
    QString Refusal;
};

namespace CardCheck {

// The card folder root as its files lie, read as a load reads them.
TCardFindings CheckFolder(const QString& root, const TMusicProbe& playable);
// The card as it would be saved now, with the folders it would be saved to;
// the rows of shown are named as shown, and a zone the card could not store
// is an error of its day and zone.
TCardFindings CheckCard(const TKv3Card& card, const TMusicProbe& playable, const TShownZone& shown = {});

// "path relative to root: text", the line kv3card prints.
QString FindingLine(const TCardFinding& finding, const QString& root);
// The line the editor shows: a finding of a day after the day as the
// schedule page names it ("DAY1 Вторник: text"), any other as FindingLine.
QString ShownFindingLine(const TCardFinding& finding, const QString& root);
int ErrorCount(const TCardFindings& findings);

} // namespace CardCheck
