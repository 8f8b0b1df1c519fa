// How long opening an audio file takes, against bare ffmpeg decoding it:
//   audio_open_bench pairs KV3CARD FILE [PAIRS]
//       whole processes, alternating: `kv3card peaks FILE` (the bundled
//       ffmpeg unpacked, decoded, peaks, clean-up) and `ffmpeg -i FILE -f
//       s16le -ar 44100 -ac 2 OUT`; the medians and the median of the
//       pairs' ratios
//   audio_open_bench versus KV3CARD OTHER_KV3CARD FILE [PAIRS]
//       whole processes, alternating: `kv3card peaks FILE` of two builds,
//       such as the portable program (the tools unpacked from its archive)
//       and the Debian package's (the package's copy run in place); the
//       medians and the median of the pairs' ratios
//   audio_open_bench polls FILE
//       a document driven as the editor drives it (a 50 ms timer, no wait
//       while only the scan is left, 15 ms budget) and as kv3card does (5 ms):
//       the longest single Poll of the load
//   audio_open_bench phases KV3CARD FILE [RUNS]
//       where the time of a first open goes: process start (kv3card
//       --version), unpacking and starting ffmpeg, the decode, the scan left
//       after it, and the clean-up; medians
//   audio_open_bench segments FILE [PAIRS]
//       loads into documents whose tools are unpacked, driven as kv3card
//       drives them, alternating: decoded in one piece and in segments side
//       by side (one per processor); the medians, the median of the pairs'
//       ratios, the segments the parallel loads used, and the processor
//       time (the editor's and ffmpeg's) each took
#include "audio_engine/AudioDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include <sys/resource.h>

namespace {

const QString Ffmpeg = QStringLiteral("/usr/bin/ffmpeg");

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall time of one whole process in seconds; exits when it fails.
double RunProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        std::exit(1);
    }
    return clock.nsecsElapsed() / 1e9;
}

// One whole process to time, and what it is called in the report.
struct TTimedRun
{
    QString Label;
    std::function<double()> Once;
};

// Runs a and b pairs times, alternating which runs first so that neither
// always finds the caches warmed by the other; prints every pair, the
// medians and the median of the pairs' ratios.
void Alternate(const QString& file, const TTimedRun& a, const TTimedRun& b, int pairs)
{
    std::vector<double> first, second, ratios;
    for (int i = 0; i < pairs; ++i) {
        double x = 0, y = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (i % 2 == 0))
                x = a.Once();
            else
                y = b.Once();
        }
        first.push_back(x);
        second.push_back(y);
        ratios.push_back(x / y);
        std::printf("  pair %d: %s %.3f s, %s %.3f s, ratio %.3f\n", i + 1, qPrintable(a.Label), x,
                    qPrintable(b.Label), y, x / y);
    }
    std::printf("%s: %s %.3f s, %s %.3f s (medians of %d pairs); ratio of medians %.3f, median ratio %.3f\n",
                qPrintable(file), qPrintable(a.Label), Median(first), qPrintable(b.Label), Median(second), pairs,
                Median(first) / Median(second), Median(ratios));
}

TTimedRun Peaks(const QString& label, const QString& kv3card, const QString& file)
{
    return {label, [=] { return RunProcess(kv3card, {QStringLiteral("peaks"), file}); }};
}

int Pairs(const QString& kv3card, const QString& file, int pairs)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pcm"));
    const TTimedRun bare{QStringLiteral("bare ffmpeg"), [&] {
                             const double seconds =
                                 RunProcess(Ffmpeg, {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                                     file, "-f", "s16le", "-ar", "44100", "-ac", "2", out});
                             QFile::remove(out);
                             return seconds;
                         }};
    Alternate(file, Peaks(kv3card + QStringLiteral(" peaks"), kv3card, file), bare, pairs);
    return 0;
}

int Versus(const QString& kv3card, const QString& other, const QString& file, int pairs)
{
    Alternate(file, Peaks(kv3card, kv3card, file), Peaks(other, other, file), pairs);
    return 0;
}

// Polls a load to its end, waiting waitMs between polls while ffmpeg runs
// and not at all while only the scan is left; the longest Poll in ms.
double LongestPoll(TAudioDocument& document, const QString& file, int waitMs, int& polls, double& afterDecodeMs)
{
    document.OpenFile(file);
    double longest = 0;
    polls = 0;
    QElapsedTimer sinceDecode;
    for (bool done = false; !done;) {
        if (!document.Scanning())
            QThread::msleep(waitMs);
        QElapsedTimer one;
        one.start();
        done = document.Poll();
        longest = std::max(longest, one.nsecsElapsed() / 1e6);
        ++polls;
        if (document.Scanning() && !sinceDecode.isValid())
            sinceDecode.start();
    }
    afterDecodeMs = sinceDecode.isValid() ? sinceDecode.nsecsElapsed() / 1e6 : 0;
    return longest;
}

int Polls(const QString& file)
{
    struct TDriver
    {
        const char* Name;
        int WaitMs;
    };
    for (const TDriver& driver : {TDriver{"the editor (50 ms timer)", 50}, TDriver{"kv3card (5 ms timer)", 5}}) {
        std::vector<double> longest;
        int polls = 0;
        double after = 0;
        // The second and third loads replace the track of the one before.
        TAudioDocument document;
        for (int run = 0; run < 3; ++run)
            longest.push_back(LongestPoll(document, file, driver.WaitMs, polls, after));
        std::printf("%s, driven as %s: longest poll %.1f ms (worst of 3 loads into one document; medians %.1f ms), "
                    "%d polls, "
                    "%.1f ms from the end of the decode seen to the peaks\n",
                    qPrintable(file), driver.Name, *std::max_element(longest.begin(), longest.end()),
                    Median(longest), polls, after);
    }
    return 0;
}

int Phases(const QString& kv3card, const QString& file, int runs)
{
    std::vector<double> start, unpack, decode, tail, cleanup;
    for (int run = 0; run < runs; ++run) {
        start.push_back(RunProcess(kv3card, {QStringLiteral("--version")}) * 1000);
        QElapsedTimer clock;
        clock.start();
        auto document = std::make_unique<TAudioDocument>();
        document->OpenFile(file); // unpacks the tools and starts ffmpeg
        unpack.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        // Polled every millisecond, so that the end of the decode is seen
        // at once.
        bool done = false;
        while (!done && !document->Scanning()) {
            done = document->Poll();
            if (!done && !document->Scanning())
                QThread::msleep(1);
        }
        decode.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        while (!done)
            done = document->Poll();
        tail.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        document.reset();
        cleanup.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("%s, first open (medians of %d): process start %.0f ms | unpacking and starting ffmpeg %.0f ms | "
                "decode %.0f ms | scan left after the decode %.1f ms | clean-up %.1f ms\n",
                qPrintable(file), runs, Median(start), Median(unpack), Median(decode), Median(tail),
                Median(cleanup));
    return 0;
}

// Processor time in seconds of this process (who RUSAGE_SELF) or of its
// ended children (RUSAGE_CHILDREN).
double ProcessorSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TLoadTimes
{
    double Wall = 0;
    double Editor = 0; // processor time of this process
    double Tools = 0;  // of the ffmpeg children
};

// A load polled as kv3card polls it: every 5 ms while ffmpeg decodes, at
// once while only the scan is left.
TLoadTimes TimedLoad(TAudioDocument& document, const QString& file)
{
    const double editor = ProcessorSeconds(RUSAGE_SELF), tools = ProcessorSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    document.OpenFile(file);
    while (!document.Poll())
        if (!document.Scanning())
            QThread::msleep(5);
    return {clock.nsecsElapsed() / 1e9, ProcessorSeconds(RUSAGE_SELF) - editor,
            ProcessorSeconds(RUSAGE_CHILDREN) - tools};
}

int Segments(const QString& file, int pairs)
{
    // The tools are unpacked by a first load into each document.
    TAudioDocument inOnePiece, inSegments;
    inOnePiece.SetMostSegments(1);
    TimedLoad(inOnePiece, file);
    TimedLoad(inSegments, file);
    std::vector<double> serial, parallel, ratios, serialEditor, parallelEditor, serialTools, parallelTools;
    for (int i = 0; i < pairs; ++i) {
        TLoadTimes one, several;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (i % 2 == 0))
                one = TimedLoad(inOnePiece, file);
            else
                several = TimedLoad(inSegments, file);
        }
        serial.push_back(one.Wall);
        parallel.push_back(several.Wall);
        ratios.push_back(several.Wall / one.Wall);
        serialEditor.push_back(one.Editor);
        parallelEditor.push_back(several.Editor);
        serialTools.push_back(one.Tools);
        parallelTools.push_back(several.Tools);
        std::printf("  pair %d: one piece %.3f s, %d segments %.3f s, ratio %.3f\n", i + 1, one.Wall,
                    inSegments.DecodedSegments(), several.Wall, several.Wall / one.Wall);
    }
    std::printf("%s: in one piece %.3f s, in %d segments %.3f s (medians of %d pairs); ratio of medians "
                "%.3f, median ratio %.3f; processor time in one piece %.3f s (editor %.3f s, ffmpeg %.3f s), "
                "in segments %.3f s (editor %.3f s, ffmpeg %.3f s)\n",
                qPrintable(file), Median(serial), inSegments.DecodedSegments(), Median(parallel), pairs,
                Median(parallel) / Median(serial), Median(ratios), Median(serialEditor) + Median(serialTools),
                Median(serialEditor), Median(serialTools), Median(parallelEditor) + Median(parallelTools),
                Median(parallelEditor), Median(parallelTools));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("pairs") && arguments.size() >= 4)
        return Pairs(arguments[2], arguments[3], arguments.value(4, QStringLiteral("5")).toInt());
    if (mode == QLatin1String("versus") && arguments.size() >= 5)
        return Versus(arguments[2], arguments[3], arguments[4], arguments.value(5, QStringLiteral("5")).toInt());
    if (mode == QLatin1String("polls") && arguments.size() == 3)
        return Polls(arguments[2]);
    if (mode == QLatin1String("phases") && arguments.size() >= 4)
        return Phases(arguments[2], arguments[3], arguments.value(4, QStringLiteral("5")).toInt());
    if (mode == QLatin1String("segments") && arguments.size() >= 3)
        return Segments(arguments[2], arguments.value(3, QStringLiteral("5")).toInt());
    std::fprintf(stderr, "usage: audio_open_bench pairs KV3CARD FILE [PAIRS] | "
                         "versus KV3CARD OTHER_KV3CARD FILE [PAIRS] | polls FILE | phases KV3CARD FILE [RUNS] | "
                         "segments FILE [PAIRS]\n");
    return 2;
}
