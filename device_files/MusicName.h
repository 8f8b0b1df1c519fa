#pragma once

// Which names a music file may have wherever the controller's files name it
// (a line of MUSIC.TXT, the music of a schedule event).

#include <QString>

namespace Kv3Binary {

// Empty when name can stand for a file of KV_MUSIC; otherwise why not. A
// control character (TAB, CR, LF and NUL among them) would split or end a
// line of MUSIC.TXT or an event's name field, and a path separator or a "."
// or ".." name would point outside the music folder.
QString MusicNameFault(const QString& name);

// The same for the name as a card file would store it: code page 866 puts
// a control character (SUB) in place of what it cannot represent, so such a
// name is refused too.
QString StoredMusicNameFault(const QString& name);

// name with its control characters shown as \xNN, for messages.
QString VisibleName(const QString& name);

} // namespace Kv3Binary
