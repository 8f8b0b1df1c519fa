#pragma once

#include "AudioLoudness.h"

#include <QHash>
#include <QString>
#include <cstdint>

// Measured loudness remembered per file, so that a card loaded again is not
// measured again: an entry holds while the file has the same path, size and
// modification time. Kept as one JSON file (by default in the user's cache
// folder); a missing or broken file is an empty cache, and a cache that
// cannot be written only costs measuring again.
class TLoudnessCache
{
public:
    // The editor's cache file: $XDG_CACHE_HOME/kv3/Kv3ScheduleEditor/loudness.json.
    static QString DefaultFile();

    explicit TLoudnessCache(QString file = DefaultFile());

    // The loudness measured for path as it is now; false when none is
    // remembered or the file changed since.
    bool Find(const QString& path, TLoudness& loudness) const;
    // Remembers loudness for path as it is now.
    void Store(const QString& path, const TLoudness& loudness);
    // Writes the cache file when anything was stored since.
    void Save();

private:
    struct TEntry
    {
        int64_t Size = 0;
        int64_t Modified = 0; // ms since the epoch
        int64_t Used = 0;     // ms since the epoch: the oldest go first
        TLoudness Loudness;
    };

    void Load();

    QString FFile;
    QHash<QString, TEntry> FEntries;
    bool FChanged = false;
};
