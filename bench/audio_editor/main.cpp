// Figures of the audio editor panel, each in a process of its own:
//   audio_editor_bench open FILE    open to waveform shown, and bare ffmpeg
//                                   decoding FILE to s16le, in the same run
//   audio_editor_bench paint FILE   one paint when only the scene changes
//                                   (a marker moves) and when the layers are
//                                   redrawn, on a 1920 × 400 pixel view
//   audio_editor_bench memory FILE  peak resident memory of the process
//                                   while FILE loads and is shown
// The panel runs offscreen and decodes with the system's ffmpeg.
#include "audio_editor/AudioEditor.h"
#include "platform/SimulatedWaveOut.h"
#include "ui_support/UserDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Ffmpeg = QStringLiteral("/usr/bin/ffmpeg");

// Opens the file and returns once the waveform has been painted.
qint64 OpenAndShow(TAudioEditor& editor, const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    editor.OpenFile(file);
    // Waits in the event loop, as the program does, so that the editor's
    // poll timer alone decides when the load is seen to end.
    qint64 decoded = -1;
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (decoded < 0 && editor.Document().Scanning())
            decoded = clock.elapsed();
        if (editor.Document().Operation() == aoNone)
            loop.quit();
    });
    watch.start(5);
    loop.exec();
    std::printf("  decoded after %lld ms, scanned after %lld ms\n", decoded, clock.elapsed());
    if (editor.Document().DurationMs() == 0)
        qFatal("%s: %s", qPrintable(file), qPrintable(editor.LastError()));
    editor.findChild<QWidget*>(QStringLiteral("AudioWave"))->repaint();
    return clock.elapsed();
}

qint64 BareDecode(const QString& file)
{
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    // At the niceness the editor gives its own ffmpeg, so that a busy
    // machine treats both alike.
    ffmpeg.start(QStringLiteral("nice"), {"-n", "5", Ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-i", file, "-map", "0:a:0", "-vn",
                          "-ar", "44100", "-ac", "2", "-c:a", "pcm_s16le", "-f", "s16le", dir.filePath("out.pcm")});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        qFatal("ffmpeg failed on %s", qPrintable(file));
    return clock.elapsed();
}

// CPU seconds of this process and its waited-for children so far.
double CpuSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long PeakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s open|paint|memory FILE\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    TSystemDialogs dialogs;
    TSimulatedWaveOut device;
    TAudioEditor editor(dialogs, device);
    editor.Document().SetToolPath(Ffmpeg);
    // A wave view of 1920 × 400 pixels: 24 pixels of margins across, and
    // the toolbar, file and status lines, fields and length line down.
    editor.resize(1944, 642);
    editor.show();
    QApplication::processEvents();

    if (mode == QLatin1String("open")) {
        // Alternate, so that neither profits alone from a warm cache.
        double cpu = CpuSeconds();
        auto cpuSpent = [&cpu] {
            const double now = CpuSeconds();
            const double spent = now - cpu;
            cpu = now;
            return spent;
        };
        const qint64 bare1 = BareDecode(file);
        const double bareCpu1 = cpuSpent();
        const qint64 shown1 = OpenAndShow(editor, file);
        const double shownCpu1 = cpuSpent();
        const qint64 bare2 = BareDecode(file);
        const double bareCpu2 = cpuSpent();
        const qint64 shown2 = OpenAndShow(editor, file);
        const double shownCpu2 = cpuSpent();
        std::printf("open %s: shown %lld / %lld ms, bare ffmpeg %lld / %lld ms, wall ratio %.3f; "
                    "CPU %.2f / %.2f s against %.2f / %.2f s, CPU ratio %.3f\n",
                    qPrintable(QFileInfo(file).fileName()), shown1, shown2, bare1, bare2,
                    double(shown1 + shown2) / double(bare1 + bare2), shownCpu1, shownCpu2, bareCpu1, bareCpu2,
                    (shownCpu1 + shownCpu2) / (bareCpu1 + bareCpu2));
    } else if (mode == QLatin1String("paint")) {
        OpenAndShow(editor, file);
        QWidget* wave = editor.findChild<QWidget*>(QStringLiteral("AudioWave"));
        std::printf("view %d x %d device pixels\n", int(wave->width() * wave->devicePixelRatioF()),
                    int(wave->height() * wave->devicePixelRatioF()));
        const int64_t duration = editor.Document().DurationMs();
        std::vector<double> scene, layers;
        QElapsedTimer clock;
        for (int i = 0; i < 200; ++i) {
            // A marker drag: only the scene is recomposed.
            editor.SelectRange(duration / 4, duration / 2 + i * 50);
            clock.start();
            wave->repaint();
            scene.push_back(clock.nsecsElapsed() / 1e6);
        }
        QPushButton* zoomIn = editor.findChild<QPushButton*>(QStringLiteral("AudioZoomIn"));
        QPushButton* zoomOut = editor.findChild<QPushButton*>(QStringLiteral("AudioZoomOut"));
        for (int i = 0; i < 100; ++i) {
            // A new window: peaks fetched, both layers and the scene drawn.
            (i % 2 ? zoomOut : zoomIn)->click();
            clock.start();
            wave->repaint();
            layers.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("paint, scene only: median %.2f ms (max %.2f); layers redrawn: median %.2f ms (max %.2f)\n",
                    Median(scene), *std::max_element(scene.begin(), scene.end()), Median(layers),
                    *std::max_element(layers.begin(), layers.end()));
    } else if (mode == QLatin1String("memory")) {
        const qint64 shown = OpenAndShow(editor, file);
        std::printf("memory %s: shown after %lld ms, peak resident %ld kB\n", qPrintable(QFileInfo(file).fileName()),
                    shown, PeakResidentKb());
    } else {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    return 0;
}
