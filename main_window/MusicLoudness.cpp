/*
 * Measure answers each file from the cache or from an unchanged earlier failure, and queues the
 * rest on a scan made on first need. A timer then polls the scan, caching successes, recording
 * failures with the file's identity, and reporting each result. Once the scan is idle, the timer
 * stops, the counts reset and the cache is saved.
 */
#include "MusicLoudness.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Often enough that a result shows up within a blink of its child's end.
constexpr int PollMs = 50;

} // namespace

TMusicLoudness::TMusicLoudness(QObject* parent) : QObject(parent), FCache(TLoudnessCache::DefaultFile())
{
    FTimer.setInterval(PollMs);
    connect(&FTimer, &QTimer::timeout, this, &TMusicLoudness::Poll);
}

TMusicLoudness::~TMusicLoudness() = default;

QString TMusicLoudness::IdentityOf(const QString& file)
{
    const QFileInfo info(file);
    // Size and modification time in milliseconds, so a failed file is tried again once either of
    // them changes.
    return QString::number(info.size()) + QLatin1Char('@') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

void TMusicLoudness::Measure(const QStringList& files)
{
    QStringList queue;
    for (const QString& file : files) {
        if (FQueued.contains(file))
            continue;
        TLoudnessScan::TResult known{file, false, {}, {}};
        if (FCache.Find(file, known.Loudness)) {
            known.Measured = true;
            emit Measured(known);
        } else if (const auto failed = FFailed.constFind(file);
                   failed != FFailed.constEnd() && failed->first == IdentityOf(file)) {
            emit Measured(failed->second);
        } else {
            queue << file;
            FQueued.insert(file);
        }
    }
    if (queue.isEmpty())
        return;
    if (!FScan)
        FScan = std::make_unique<TLoudnessScan>();
    FScan->Add(queue);
    // FTotal grows across calls during one busy spell: 10 files queued and then 5 more read "из
    // 15".
    FTotal += int(queue.size());
    emit ProgressChanged(QStringLiteral("Измерение громкости: %1 из %2").arg(FDone).arg(FTotal));
    FTimer.start();
}

void TMusicLoudness::Poll()
{
    const std::vector<TLoudnessScan::TResult> results = FScan->Poll();
    for (const TLoudnessScan::TResult& result : results) {
        FQueued.remove(result.File);
        ++FDone;
        if (result.Measured)
            FCache.Store(result.File, result.Loudness);
        else
            FFailed.insert(result.File, {IdentityOf(result.File), result});
        emit Measured(result);
    }
    if (!FScan->Idle()) {
        // While files remain, progress is sent again only when a result came in, not on every
        // tick.
        if (!results.empty())
            emit ProgressChanged(QStringLiteral("Измерение громкости: %1 из %2").arg(FDone).arg(FTotal));
        return;
    }
    FTimer.stop();
    // The next batch counts from zero, and the cache is written once per finished batch.
    FDone = FTotal = 0;
    FCache.Save();
    emit ProgressChanged(QString());
}
