// Speed of the audio engine: unpacking the bundled ffmpeg, decoding a
// 5-minute track, and folding it into peaks, counted in 50 ms timer ticks
// and in the longest time one Poll keeps the user interface waiting.
#include "audio_engine/AudioDocument.h"
#include "audio_engine/BundledAudioTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cmath>
#include <cstdio>

namespace {

// Writes a 16-bit, stereo, 44100 Hz PCM WAV file of frames frames, holding a 440 Hz sine with the
// same value in both channels.
void WriteTrack(const QString& path, qint64 frames)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray header(44, '\0');
    char* h = header.data();
    // Each frame is four bytes, two channels of two bytes each, so 300 s of frames makes
    // 13,230,000 × 4 = 52,920,000 bytes, which fits in 32 bits.
    const quint32 bytes = quint32(frames * 4);
    memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its first eight bytes, which is the 36 header bytes
    // that follow plus the data.
    qToLittleEndian<quint32>(36 + bytes, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(2, h + 22);
    qToLittleEndian<quint32>(44100, h + 24);
    // The byte rate is the sample rate times the block align: 44100 × 4 = 176400.
    qToLittleEndian<quint32>(44100 * 4, h + 28);
    qToLittleEndian<quint16>(4, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(bytes, h + 40);
    file.write(header);
    QByteArray block(44100 * 4, Qt::Uninitialized);
    // The file is written one second (44100 frames) at a time, and the phase uses done + i so the
    // sine runs on unbroken across blocks.
    for (qint64 done = 0; done < frames; done += 44100) {
        for (int i = 0; i < 44100; ++i) {
            const qint16 value = qint16(20000 * std::sin((done + i) * 2 * M_PI * 440 / 44100));
            qToLittleEndian<qint16>(value, block.data() + i * 4);
            qToLittleEndian<qint16>(value, block.data() + i * 4 + 2);
        }
        // Only the frames left are written from the last block.
        file.write(block.constData(), std::min<qint64>(44100, frames - done) * 4);
    }
}

void Measure(const QString& track, qint64 budgetMs, const char* label)
{
    TAudioDocument document;
    document.SetScanBudgetMs(budgetMs);
    QElapsedTimer total;
    total.start();
    document.OpenFile(track);
    qint64 decodeMs = -1, longestPollMs = 0;
    int scanPolls = 0;
    QElapsedTimer scan;
    for (;;) {
        QElapsedTimer one;
        one.start();
        const bool done = document.Poll();
        const qint64 pollMs = one.elapsed();
        // The first poll that finds the document scanning, or done, marks the end of the decode,
        // which is counted up to the start of that poll.
        if (document.Scanning() || done) {
            if (decodeMs < 0) {
                decodeMs = total.elapsed() - pollMs;
                scan.start();
            }
            ++scanPolls;
            longestPollMs = std::max(longestPollMs, pollMs);
        }
        if (done)
            break;
        // The 1 ms sleep happens only while ffmpeg decodes, so the scan polls run back to back and
        // scanPolls counts the scan's steps.
        if (!document.Scanning())
            QThread::msleep(1);
    }
    // Each scan poll is taken as one 50 ms tick of the editor's timer, so 40 polls would print
    // 2.00 s.
    std::printf("%-28s decode (incl. unpacking) %5lld ms | scan %4lld ms of work in %3d polls "
                "= %3d ticks of 50 ms (%.2f s at the editor's timer) | longest poll %3lld ms\n",
                label, decodeMs, scan.elapsed(), scanPolls, scanPolls, scanPolls * 0.05, longestPollMs);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Temporary files made through TMPDIR fall inside dir and go with it.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));

    for (int run = 0; run < 3; ++run) {
        const QString parent = dir.filePath(QStringLiteral("unpack%1").arg(run));
        QDir().mkpath(parent);
        TBundledAudioTools tools;
        QElapsedTimer clock;
        clock.start();
        tools.Prepare(parent);
        std::printf("unpacking the bundled ffmpeg (%s): %lld ms\n", run ? "again" : "first", clock.elapsed());
    }

    const QString track = dir.filePath(QStringLiteral("five minutes.wav"));
    // Five minutes: 300 s × 44100 frames.
    WriteTrack(track, 300LL * 44100);
    Measure(track, 15, "scan with a 15 ms budget:");
    Measure(track, 0, "scan one 1 MiB step a poll:");
    return 0;
}
