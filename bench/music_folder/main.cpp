// How long a card with a large music folder keeps the window frozen: the
// demo card with N more MP3 files in KV_MUSIC (named as song titles are,
// some Cyrillic, and none in the list yet), timed from creating the window
// until it is shown with the card loaded, and for "Загрузить" after that.
// Each load merges the folder into the list and fills the music page and
// the schedule page's file list.
//
// Usage: music_folder_bench CARD_FOLDER [FILES] [RUNS]

#include "main_window/MainWindowTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: music_folder_bench CARD_FOLDER [FILES] [RUNS]\n");
        return 2;
    }
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    QTemporaryDir work;
    TestCard::CopyFolder(QString::fromLocal8Bit(argv[1]), work.path());
    const QString music = work.filePath(QStringLiteral("KV_MUSIC"));
    QDir().mkpath(music);
    for (int i = 0; i < files; ++i) {
        QFile file(music + (i % 3 == 0 ? QStringLiteral("/Песня %1.mp3") : QStringLiteral("/Track %1.MP3")).arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(file.fileName()));
    }

    TScriptedDialogs dialogs;
    std::vector<double> starts, loads;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto form = ShownForm(dialogs, work.path());
        QCoreApplication::processEvents();
        const double started = timer.nsecsElapsed() / 1e6;
        timer.restart();
        Button(*form, QStringLiteral("Загрузить"))->click();
        QCoreApplication::processEvents();
        const double loaded = timer.nsecsElapsed() / 1e6;
        if (!dialogs.Errors.isEmpty() || !dialogs.Questions.isEmpty()
            || !form->StatusText().startsWith(QStringLiteral("Загружено из ")))
            qFatal("the load did not run cleanly: %s",
                   qPrintable((dialogs.Errors + dialogs.Questions + QStringList{form->StatusText()}).join('\n')));
        if (run > 0) {  // run 0 warms the caches
            starts.push_back(started);
            loads.push_back(loaded);
        }
    }
    std::printf("demo card with %d more music files, %d runs after one warm-up; goal <= 300 ms each\n", files, runs);
    std::printf("window created to shown with the card loaded: median %.0f ms\n", Median(starts));
    std::printf("\"Загрузить\" to the pages filled: median %.0f ms\n", Median(loads));
    return 0;
}
