// How long the card check takes: `kv3card check` as a program (its start
// included), the same check in the library on the files, and the editor's
// check after a load on the card it holds. On the demo card, and on the demo
// card with FILES more music files in KV_MUSIC, each listed in MUSIC.TXT
// (the schedules still name the demo's music, so only those are looked
// into). Goals: 50 ms for kv3card check, 300 ms for the check after a load.
//
// Usage: card_check_bench CARD_FOLDER KV3CARD [FILES] [RUNS]

#include "audio_engine/AudioLengthEstimate.h"
#include "card/CardCheck.h"
#include "card/CardQuestions.h"
#include "card/Kv3Card.h"
#include "device_files/MusicList.h"
#include "tests/SilentAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct TNoQuestions : TCardQuestions
{
    bool Confirm(const QString&) override { return false; }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of runs timings of what, after one run that warms the caches.
double Time(int runs, const std::function<void()>& what)
{
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        what();
        if (run > 0)
            times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            CopyFolder(entry.filePath(), target);
        else if (!QFile::copy(entry.filePath(), target))
            qFatal("cannot copy %s", qPrintable(entry.filePath()));
    }
}

void Measure(const QString& card, const QString& kv3card, int runs, const char* caption)
{
    const int findings = int(CardCheck::CheckFolder(card, HasAudioHeaders).size());
    const double program = Time(runs, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(kv3card, {QStringLiteral("check"), card});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            qFatal("kv3card check did not run");
    });
    const double library = Time(runs, [&] { CardCheck::CheckFolder(card, HasAudioHeaders); });
    TNoQuestions questions;
    TKv3Card held(questions);
    const double load = Time(runs, [&] { held.Load(card); });
    const double afterLoad = Time(runs, [&] { CardCheck::CheckCard(held, HasAudioHeaders); });
    std::printf("%s (%d findings), median of %d runs after one warm-up:\n", caption, findings, runs);
    std::printf("  kv3card check, the program:        %7.1f ms (goal <= 50 ms)\n", program);
    std::printf("  the check of the files, in-process: %7.1f ms\n", library);
    std::printf("  the editor's load:                 %7.1f ms\n", load);
    std::printf("  the editor's check after the load: %7.1f ms (goal <= 300 ms)\n", afterLoad);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: card_check_bench CARD_FOLDER KV3CARD [FILES] [RUNS]\n");
        return 2;
    }
    const QString demo = QString::fromLocal8Bit(argv[1]);
    const QString kv3card = QString::fromLocal8Bit(argv[2]);
    const int files = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10000;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 9;
    Measure(demo, kv3card, runs, "demo card");

    QTemporaryDir work;
    CopyFolder(demo, work.path());
    const QString music = work.filePath(QStringLiteral("KV_MUSIC"));
    TMusicEntries entries = Kv3Binary::ReadMusicListFile(work.filePath(QStringLiteral("MUSIC.TXT")));
    const QByteArray silence = SilentAudio::Mp3(2);
    for (int i = 0; i < files; ++i) {
        const QString name = (i % 3 == 0 ? QStringLiteral("Песня %1.mp3") : QStringLiteral("Track %1.MP3"))
                                 .arg(i, 5, 10, QLatin1Char('0'));
        QFile file(music + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(silence) != silence.size())
            qFatal("cannot create %s", qPrintable(file.fileName()));
        entries.push_back({1, name});
    }
    Kv3Binary::WriteMusicListFile(work.filePath(QStringLiteral("MUSIC.TXT")), entries);
    Measure(work.path(), kv3card, runs, qPrintable(QStringLiteral("demo card with %1 more music files").arg(files)));
    return 0;
}
