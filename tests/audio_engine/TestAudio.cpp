/*
 * Helpers for the audio engine tests, all in one PCM layout of 4-byte frames (two little-endian
 * 16-bit channels at 44100 Hz). They generate such PCM and WAV files, run the system's ffmpeg and
 * ffprobe as child processes to encode, decode and measure files, and compute reference peaks to
 * compare with a TAudioDocument's. Other helpers drive a document's Poll until it finishes, and
 * write shell scripts to be set as its tool path so a test controls how the tool behaves. One
 * reads /proc to find this process's children.
 */
#include "TestAudio.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace TestAudio {

QByteArray MakePcm(qint64 frames, const std::function<std::pair<qint16, qint16>(qint64)>& sample)
{
    // Four bytes per frame, two channels of two bytes each; the buffer is left uninitialized
    // because the loop writes every byte.
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i) {
        const auto [left, right] = sample(i);
        qToLittleEndian<qint16>(left, pcm.data() + i * 4);
        qToLittleEndian<qint16>(right, pcm.data() + i * 4 + 2);
    }
    return pcm;
}

void WriteWav(const QString& path, const QByteArray& pcm)
{
    QByteArray header(44, '\0');
    char* h = header.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its own field: the 36 remaining header bytes plus the
    // data.
    qToLittleEndian<quint32>(quint32(36 + pcm.size()), h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);          // PCM
    qToLittleEndian<quint16>(2, h + 22);          // channels
    qToLittleEndian<quint32>(44100, h + 24);      // frames per second
    qToLittleEndian<quint32>(44100 * 4, h + 28);  // bytes per second
    qToLittleEndian<quint16>(4, h + 32);          // bytes per frame
    qToLittleEndian<quint16>(16, h + 34);         // bits per sample
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(pcm.size()), h + 40);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(header);
    file.write(pcm);
}

static QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Input comes from the null device, so a child that reads standard input meets its end instead
    // of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A timeout, crash or nonzero exit yields an empty result, which only the warning tells apart
    // from empty output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 process.readAllStandardError().constData());
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

void RunFfmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

QByteArray DecodeToPcm(const QString& path)
{
    // Takes the first audio stream only and converts it to the layout MakePcm builds, written to
    // standard output.
    return Run(QStringLiteral("ffmpeg"),
               {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map", "0:a:0",
                "-ar", "44100", "-ac", "2", "-f", "s16le", "-c:a", "pcm_s16le", "-"});
}

QString AudioCodec(const QString& path)
{
    return QString::fromUtf8(Run(QStringLiteral("ffprobe"),
                                 {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=codec_name", "-of", "default=nw=1:nk=1", path}))
        .trimmed();
}

int PeakOf(const QByteArray& pcm, qint64 from, qint64 to)
{
    int peak = 0;
    for (qint64 i = from; i < to; ++i) {
        // Magnitudes are taken as int, so -32768 gives 32768 without overflowing qint16.
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i * 4))));
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i * 4 + 2))));
    }
    return peak;
}

TAudioPeaks ReferencePeaks(const QByteArray& pcm, qint64 count)
{
    const qint64 frames = pcm.size() / 4;
    std::vector<int> largest(size_t(count), 0);
    for (qint64 f = 0; f < frames; ++f) {
        // Frame f goes to bucket f * count / frames. With 10 frames and count 4, frames 0-2 fall
        // in 0, 3-4 in 1, 5-7 in 2 and 8-9 in 3. With no frames, every element stays 0.
        int& element = largest[size_t(f * count / frames)];
        element = std::max(element, PeakOf(pcm, f, f + 1));
    }
    TAudioPeaks peaks;
    for (int magnitude : largest)
        peaks.append(float(magnitude) / 32768.0f);
    return peaks;
}

qint64 DetailCount(qint64 frames)
{
    // One element per 64 frames, kept between 1 and 262144; a minute at 44100 Hz, 2646000 frames,
    // gives 41343.
    return std::clamp<qint64>(frames / 64, 1, 262144);
}

TFfmpegLoudness FfmpegLoudness(const QString& path)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"), {"-nostdin", "-hide_banner", "-nostats", "-i", path, "-af",
                                             "ebur128=peak=true:framelog=verbose", "-f", "null", "-"});
    const bool ended = process.waitForFinished(60000);
    const QString log = QString::fromUtf8(process.readAll());
    if (!ended || process.exitCode() != 0)
        qWarning("ffmpeg ebur128 %s failed: %s", qPrintable(path), qPrintable(log));
    // Only the text from the last Summary onward is searched, so the per-frame lines of the
    // verbose log cannot match.
    const QString summary = log.mid(log.lastIndexOf("Summary:"));
    static const QRegularExpression integrated("I:\\s+(-?[0-9.]+) LUFS");
    static const QRegularExpression peak("Peak:\\s+(-?[0-9.]+|-inf) dBFS");
    const QString truePeak = peak.match(summary).captured(1);
    // A missing value becomes 0; a true peak of -inf is given as negative infinity.
    return {integrated.match(summary).captured(1).toDouble(),
            truePeak == "-inf" ? -INFINITY : truePeak.toDouble()};
}

QByteArray SteppedTone(qint64 frames, double amplitude)
{
    return MakePcm(frames, [amplitude](qint64 i) {
        // Integer division splits the tone into 4-second blocks, with odd blocks at half the
        // amplitude. Frame 200000 lies in block 1, so it plays at amplitude / 2.
        const double level = i / (4 * 44100) % 2 ? amplitude / 2 : amplitude;
        const auto value = qint16(std::lround(32767 * level * std::sin(2 * M_PI * 1000 * double(i) / 44100)));
        return std::pair<qint16, qint16>(value, value);
    });
}

bool PollUntilDone(TAudioDocument& document, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Errors raised by Poll pass through; between polls the loop sleeps 5 ms.
    while (clock.elapsed() < timeoutMs) {
        if (document.Poll())
            return true;
        QThread::msleep(5);
    }
    return false;
}

QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}

void WriteStandInTool(const QString& path, const QByteArray& script)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    // The file is closed before the permissions change so the script is complete on disk; read and
    // execute rights for the owner let it be run by its path.
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
}

void WriteBurstTool(const QString& path, const QString& source, qint64 burstBytes, const QString& pause,
                    int failAfter)
{
    QByteArray script = "#!/bin/sh\n";
    script += "size=$(stat -c %s '" + QFile::encodeName(source) + "')\ni=0\n";
    // Bursts continue while i * burstBytes is below the file size: 10000 bytes in bursts of 4096
    // take three bursts, the last one 1808 bytes long.
    script += "while [ $((i * " + QByteArray::number(burstBytes) + ")) -lt $size ]; do\n";
    if (failAfter >= 0)
        script += "  if [ $i -eq " + QByteArray::number(failAfter) + " ]; then echo 'decoder failed' >&2; exit 1; fi\n";
    script += "  dd if='" + QFile::encodeName(source) + "' bs=" + QByteArray::number(burstBytes)
              + " skip=$i count=1 status=none >&3\n";
    script += "  i=$((i + 1))\n  sleep " + pause.toLatin1() + "\ndone\n";
    WriteStandInTool(path, script);
}

void WriteArgumentEchoTool(const QString& path)
{
    WriteStandInTool(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >&2; done\nexit 1\n");
}

QStringList EchoedArguments(const QString& message)
{
    const QString prefix = QStringLiteral("Ошибка обработки звука (1): ");
    if (!message.startsWith(prefix) || !message.endsWith(QStringLiteral("\r\n")))
        return {message};
    // A message of the prefix followed by a\r\nb\r\n splits into a, b and an empty last element,
    // which is dropped.
    QStringList lines = message.mid(prefix.size()).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QList<qint64> ChildProcesses()
{
    QList<qint64> children;
    const qint64 self = QCoreApplication::applicationPid();
    // Each numeric directory of /proc is a process; a zombie keeps its entry until it is reaped,
    // so ended children not yet waited for are found too.
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (command) state ppid ...": the command may hold spaces and
        // parentheses, the last ")" ends it.
        const QByteArray line = stat.readAll();
        // Two characters past the last ')' skip the parenthesis and the space; the fields that
        // remain start with the state, then the parent's pid.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == self)
            children << pid;
    }
    return children;
}

QStringList WriteDemuxerTraps(const QString& folder, const QString& target)
{
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const QList<QPair<QString, QByteArray>> traps{
        {QStringLiteral("playlist.mp3"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:"
                                             + QFile::encodeName(absolute) + "\n#EXT-X-ENDLIST\n"},
        {QStringLiteral("concat.mp3"), "ffconcat version 1.0\nfile '" + QFile::encodeName(absolute) + "'\n"},
    };
    QStringList paths;
    for (const auto& [name, content] : traps) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        paths << file.fileName();
    }
    return paths;
}

} // namespace TestAudio
