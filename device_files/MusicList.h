#pragma once

// MUSIC.TXT: one "media<TAB>name" line per music file, code page 866, CR LF.

#include "BinaryPrimitives.h"

struct TMusicEntry
{
    std::int32_t MediaType = 0;
    QString FileName;
    bool operator==(const TMusicEntry&) const = default;
};

using TMusicEntries = std::vector<TMusicEntry>;

namespace Kv3Binary {

TMusicEntries ReadMusicListFile(const QString& fileName);
void WriteMusicListFile(const QString& fileName, const TMusicEntries& entries);

} // namespace Kv3Binary
