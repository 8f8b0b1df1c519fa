#pragma once

// Where each file of a memory card lies under its root folder. The editor
// and kv3card both ask here, so they always agree.
//
// A card keeps its days in KV_SCHED and its settings in KV_SETNG, but older
// cards hold them flat in the root: the root is used when the sub-folder is
// not a folder there and the root holds the first file of its kind as a
// regular file. The rule is evaluated anew for every path, so a folder made
// later is used from then on.
//
// On FAT the card ignores letter case. A copy of it on a case-sensitive file
// system is often lower-cased by the tool that copied it (kv_sched/day0.bin):
// every name is looked up as spelt first and then ignoring the case of A-Z,
// so such a copy is read and written back in its own files. A name that is
// not there at all is given in the controller's spelling, for creating.

#include <QList>
#include <QString>
#include <QStringList>

namespace CardLayout {

constexpr int DayCount = 8;

// How the editor names a day: its file's number and its weekday
// ("DAY0 Понедельник" … "DAY7 Предпраздничный").
QString DayCaption(int day);
// The day of DAY<day>.BIN: Monday ... Sunday, then the day before a public
// holiday.
QString DayName(int day);

// The path of the entry called name in folder, as found there (see above),
// or folder + name when there is none.
QString FindEntry(const QString& folder, const QString& name);

// True when anything is at path, a link to nowhere or a loop of links
// included: such a file is there but cannot be read, which is a fault of
// the card, not a file it lacks.
bool EntryPresent(const QString& path);

// Two entries that a FAT card could not hold side by side: on a
// case-sensitive copy both DAY0.BIN and day0.bin may lie in one folder.
// Used is the one the card's files are read from and written to (FindEntry's
// choice), Other the one left alone.
struct TCaseConflict
{
    QString Used;
    QString Other;
};

// The conflicts among the card's own names: its folders and MUSIC.TXT in
// the root, the day and settings files in their folders (and flat in the
// root).
QList<TCaseConflict> CaseConflicts(const QString& root);

// The folders the card's files are saved in, each once: the root, and the
// schedule, settings and music folders where they are folders and lie in
// the card folder (see OutwardLinkFault).
QStringList CardFolders(const QString& root);

// A card may hold links that lead out of it (an ext4 copy or an unpacked
// archive keeps them): its files are written, restored and removed only
// where they lie inside root. Empty when the file or folder at path, or a
// file written there, lies inside root; otherwise the reason, naming where
// it leads.
QString OutwardLinkFault(const QString& root, const QString& path);

QString ScheduleFolder(const QString& root);
QString SettingsFolder(const QString& root);
QString DayFilePath(const QString& root, int day);
QString SettingsFilePath(const QString& root);
// MUSIC.TXT lies in the root on every card.
QString MusicListPath(const QString& root);
QString MusicFolder(const QString& root);

} // namespace CardLayout
