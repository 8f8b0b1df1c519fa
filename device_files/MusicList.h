#pragma once

// MUSIC.TXT: one "media<TAB>name" line per music file, code page 866, CR LF.

#include "BinaryPrimitives.h"
#include "MediaCodes.h"

struct TMusicEntry
{
    std::int32_t MediaType = Media::None;
    QString FileName;
    bool operator==(const TMusicEntry&) const = default;
};

using TMusicEntries = std::vector<TMusicEntry>;

namespace Kv3Binary {

// Far more than any card's list needs (a line is at most 260 bytes); a
// larger file is refused before it is read.
constexpr std::int64_t MusicListLargestSize = 1 << 20;

TMusicEntries ReadMusicListFile(const QString& fileName);
// The entries of a list file's content.
TMusicEntries ParseMusicList(TBytes bytes);
// The list as the editor keeps and writes it: an entry's media code other
// than SD, Flash or stop becomes 0, the "нет" that stands for all of them.
void ApplyMusicListWriteRules(TMusicEntries& entries);
// The file's bytes; refuses the whole list when a name breaks the rule of
// StoredMusicNameFault.
TBytes BuildMusicListFile(const TMusicEntries& entries);
// Refuses as BuildMusicListFile does, writing nothing; else writes as
// WriteFileBytes does.
TReplaceOutcome WriteMusicListFile(const QString& fileName, const TMusicEntries& entries);

} // namespace Kv3Binary
