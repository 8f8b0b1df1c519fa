#pragma once

// The music page's loudness column behind the scenes: the card's music files
// measured in the background, several side by side, with what the cache in
// the user's cache folder already knows reported at once and never measured
// again. The page asks for files and shows what comes back; the window
// never waits for a measurement.

#include "audio_engine/LoudnessCache.h"
#include "audio_engine/LoudnessScan.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>

class TMusicLoudness : public QObject
{
    Q_OBJECT

public:
    explicit TMusicLoudness(QObject* parent = nullptr);
    ~TMusicLoudness() override;

    // Reports every file of files: at once when its loudness is known (from
    // the cache, or a failure of this session on the same file), else when
    // measured. A file already being measured is not started again.
    void Measure(const QStringList& files);
    // True while files are being measured.
    bool Busy() const { return !FQueued.isEmpty(); }

signals:
    void Measured(const TLoudnessScan::TResult& result);
    // "Измерение громкости: 12 из 40" while files are measured, empty when
    // none is.
    void ProgressChanged(const QString& text);

private:
    void Poll();
    static QString IdentityOf(const QString& file);

    std::unique_ptr<TLoudnessScan> FScan;
    TLoudnessCache FCache;
    QTimer FTimer;
    QSet<QString> FQueued;
    // Files that could not be measured, with their identity then: tried
    // again only when changed.
    QHash<QString, QPair<QString, TLoudnessScan::TResult>> FFailed;
    int FDone = 0;
    int FTotal = 0;
};
