#pragma once

// What differs between two cards, in the card's own terms: per day and zone
// the rows added, removed or changed (their time, music and relays), each
// settings field by its name, the entries of the music list and the music
// files. kv3card diff prints it, and the editor's backup list shows how a
// backup differs from the card now.

#include "CardContent.h"

#include <vector>

// What a difference is about.
enum class TCardDifferenceKind {
    File,        // a day file, STNG.BIN or MUSIC.TXT is on one card only
    Row,         // a row of a day's zone
    Setting,     // a field of the settings, or their layout
    MusicEntry,  // an entry of MUSIC.TXT
    MusicFile,   // a file of KV_MUSIC
};

struct TCardDifference
{
    TCardDifferenceKind Kind;
    // Where, as the editor shows it: "DAY0 Понедельник, зона 1, строка 3",
    // "STNG.BIN", "MUSIC.TXT", "KV_MUSIC".
    QString Where;
    // What, from the first card to the second: "добавлена: урок 08:00–08:45",
    // "SoundVolume: 4 → 7".
    QString What;

    QString Line() const { return Where + QStringLiteral(": ") + What; }
};

struct TCardComparison
{
    std::vector<TCardDifference> Differences;
    // One card has music files and the other no KV_MUSIC folder (a backup):
    // the music files were left out of the comparison.
    bool MusicFilesLeftOut = false;

    bool Equal() const { return Differences.empty(); }
    // One line per difference, in the order of the card: the days, the
    // settings, the music list, the music files.
    QStringList Lines() const;
    // How many differences of each kind, in a few words ("строк: 3,
    // настроек: 1"); "нет различий" when none.
    QString Summary() const;
};

// What changes from a to b. Music files are compared only when both cards
// have a KV_MUSIC folder; a file either card lacks compares as the editor
// shows it: an empty day, default settings, an empty list.
TCardComparison CompareCards(const TCardContent& a, const TCardContent& b);
