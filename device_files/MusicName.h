#pragma once

// Which names a music file may have wherever the controller's files name it
// (a line of MUSIC.TXT, the music of a schedule event), and the nearest name
// a file whose name cannot be stored may take instead.

#include <QString>
#include <functional>

namespace Kv3Binary {

// Empty when name can stand for a file of KV_MUSIC; otherwise why not. A
// control character (TAB, CR, LF and NUL among them) would split or end a
// line of MUSIC.TXT or an event's name field, and a path separator or a "."
// or ".." name would point outside the music folder.
QString MusicNameFault(const QString& name);

// The same for the name as a card file would store it: code page 866 puts
// a control character (SUB) in place of what it cannot represent, so such a
// name is refused too; and a blank at either end, which a reader of
// MUSIC.TXT trims, would name another file than the one on the card.
QString StoredMusicNameFault(const QString& name);

// The longest music name an event record holds (a 256-byte field that always
// keeps its terminating zero).
constexpr int MaxMusicNameBytes = 255;

// StoredMusicNameFault, and a name longer than an event's music field: the
// field would silently cut it, and the controller would look for a file that
// does not exist. What kv3card refuses in its JSON and the card check
// reports in a card's list and music folder.
QString MusicNameProblem(const QString& name);

// The same for a file to be put into KV_MUSIC, which also has to be a name
// a FAT card allows (no " * : < > ? |).
QString MusicFileNameFault(const QString& name);

// The nearest name MusicFileNameFault accepts: dashes become "-", quotes
// and apostrophes "'", the ellipsis "...", accented letters their base
// letter, anything else "_"; the extension stays. When taken(candidate)
// says a file of that name is already there, " (2)", " (3)", ... go before
// the extension.
QString StorableMusicName(const QString& name, const std::function<bool(const QString&)>& taken);

// name with its control characters (C0, DEL and C1) shown as \xNN, for
// messages and terminals.
QString VisibleName(const QString& name);

} // namespace Kv3Binary
