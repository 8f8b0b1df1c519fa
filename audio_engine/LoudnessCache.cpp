/*
 * Keeps measured loudness per absolute path in a hash that the constructor fills from a JSON file
 * and Save writes back whole. Find and Store touch only the hash, and Store marks it changed. Save
 * writes only a changed hash, first dropping the entries used longest ago beyond the limit. Find
 * hands out an entry only while the file's size and modification time still match it.
 */
#include "LoudnessCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Far more files than a card holds; beyond it the entries used longest ago go.
constexpr int MostEntries = 20000;
// The cache file is read only up to this size: it is ours, but it lies in
// a folder anything of the user's may write.
constexpr qint64 LargestCacheFile = 16 << 20;
// A file of any other version, or without one (toInt gives 0), loads as empty and is replaced at
// the first Save after a Store.
constexpr int FormatVersion = 1;

// A file as the cache knows it: false when nothing regular is there.
bool Identity(const QString& path, int64_t& size, int64_t& modified)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    size = info.size();
    modified = info.lastModified().toMSecsSinceEpoch();
    return true;
}

// JSON has no infinity: the true peak of silence is written as null.
QJsonValue Number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

double NumberOf(const QJsonValue& value)
{
    // Anything but a number reads as -INFINITY, including the null that Number writes, so an
    // infinite true peak survives the round trip.
    return value.isDouble() ? value.toDouble() : -INFINITY;
}

} // namespace

QString TLoudnessCache::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/kv3/Kv3ScheduleEditor/loudness.json");
}

TLoudnessCache::TLoudnessCache(QString file) : FFile(std::move(file))
{
    Load();
}

void TLoudnessCache::Load()
{
    QFile file(FFile);
    // A cache file over 16 MiB is not read at all, as if it were missing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestCacheFile)
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.value(QStringLiteral("version")).toInt() != FormatVersion)
        return;
    const QJsonObject files = root.value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        TEntry value;
        // A missing or non-integer size or time reads as -1. A missing use time reads as 0, which
        // puts such an entry among the first to go when the cache is trimmed.
        value.Size = entry.value(QStringLiteral("size")).toInteger(-1);
        value.Modified = entry.value(QStringLiteral("modified")).toInteger(-1);
        value.Used = entry.value(QStringLiteral("used")).toInteger(0);
        value.Loudness.Integrated = NumberOf(entry.value(QStringLiteral("integrated")));
        value.Loudness.Threshold = NumberOf(entry.value(QStringLiteral("threshold")));
        value.Loudness.Range = NumberOf(entry.value(QStringLiteral("range")));
        value.Loudness.TruePeak = NumberOf(entry.value(QStringLiteral("truePeak")));
        // An entry without a size or without a finite integrated loudness is skipped, so its file
        // is measured again.
        if (value.Size >= 0 && std::isfinite(value.Loudness.Integrated))
            FEntries.insert(it.key(), value);
    }
}

bool TLoudnessCache::Find(const QString& path, TLoudness& loudness) const
{
    // Keys are absolute paths, so a relative path and its absolute form find the same entry. Find
    // leaves Used untouched, so an entry's age is the time of its last Store.
    const auto entry = FEntries.constFind(QFileInfo(path).absoluteFilePath());
    int64_t size = 0, modified = 0;
    if (entry == FEntries.constEnd() || !Identity(path, size, modified) || entry->Size != size
        || entry->Modified != modified)
        return false;
    loudness = entry->Loudness;
    return true;
}

void TLoudnessCache::Store(const QString& path, const TLoudness& loudness)
{
    TEntry entry;
    if (!Identity(path, entry.Size, entry.Modified))
        return;
    entry.Used = QDateTime::currentMSecsSinceEpoch();
    entry.Loudness = loudness;
    FEntries.insert(QFileInfo(path).absoluteFilePath(), entry);
    FChanged = true;
}

void TLoudnessCache::Save()
{
    if (!FChanged)
        return;
    if (FEntries.size() > MostEntries) {
        std::vector<int64_t> used;
        for (const TEntry& entry : FEntries)
            used.push_back(entry.Used);
        // nth_element leaves the MostEntries newest use times at the end, and the first of them is
        // the oldest time kept. With 20003 entries it lands at index 3, and the three older
        // entries go. Entries tied with it all stay.
        std::nth_element(used.begin(), used.end() - MostEntries, used.end());
        const int64_t oldestKept = *(used.end() - MostEntries);
        FEntries.removeIf([oldestKept](const auto& it) { return it.value().Used < oldestKept; });
    }
    QJsonObject files;
    for (auto it = FEntries.cbegin(); it != FEntries.cend(); ++it)
        files.insert(it.key(), QJsonObject{{QStringLiteral("size"), qint64(it->Size)},
                                           {QStringLiteral("modified"), qint64(it->Modified)},
                                           {QStringLiteral("used"), qint64(it->Used)},
                                           {QStringLiteral("integrated"), Number(it->Loudness.Integrated)},
                                           {QStringLiteral("threshold"), Number(it->Loudness.Threshold)},
                                           {QStringLiteral("range"), Number(it->Loudness.Range)},
                                           {QStringLiteral("truePeak"), Number(it->Loudness.TruePeak)}});
    // QSaveFile writes to a temporary file and replaces the cache only at commit, so a failed
    // write leaves the old file whole.
    QDir().mkpath(QFileInfo(FFile).absolutePath());
    QSaveFile file(FFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), FormatVersion}, {QStringLiteral("files"), files}})
                   .toJson(QJsonDocument::Compact));
    // On failure FChanged stays set, so the next Save tries again.
    if (file.commit())
        FChanged = false;
}
