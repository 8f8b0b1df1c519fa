// How long the settings page keeps a technician waiting, on a copy of the
// demo card: from "Загрузить" until every file is read and the settings page
// shows the card, from "Сохранить настройки" until STNG.BIN is written and
// read back from the medium, and from "Сохранить всё" until all ten files
// are. Each time is the whole command as its button runs it; the repaint
// that follows is counted separately.
//
// Usage: settings_page_bench CARD_FOLDER [RUNS]

#include "main_window/MainWindowTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct TTimes
{
    std::vector<double> Command;
    std::vector<double> WithRepaint;
};

// Milliseconds of the command, and of the command and the repaint after it.
void Measure(TTimes& times, const std::function<void()>& command)
{
    QElapsedTimer timer;
    timer.start();
    command();
    const double commandMs = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    times.Command.push_back(commandMs);
    times.WithRepaint.push_back(timer.nsecsElapsed() / 1e6);
}

void Report(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.1f ms (min %.1f, max %.1f)\n", what, values[values.size() / 2], values.front(),
                values.back());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_page_bench CARD_FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    QTemporaryDir work;
    TestCard::CopyFolder(QString::fromLocal8Bit(argv[1]), work.path());
    const QString settingsPath = work.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    if (!QFile::exists(settingsPath))
        qFatal("%s holds no KV_SETNG/STNG.BIN: build the demo-card target first", argv[1]);

    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, work.path());
    Child<QTabWidget>(*form, QStringLiteral("Pages"))->setCurrentWidget(&SettingsPage(*form));
    QPushButton* load = Button(*form, QStringLiteral("Загрузить"));
    QPushButton* save = Child<QPushButton>(*form, QStringLiteral("SaveSettingsButton"));
    QPushButton* saveAll = Button(*form, QStringLiteral("Сохранить всё"));

    TTimes loads;
    TTimes saves;
    TTimes savesAll;
    const auto requireClean = [&](const QString& status) {
        if (!dialogs.Errors.isEmpty() || !dialogs.Questions.isEmpty() || form->StatusText() != status)
            qFatal("the commands did not run cleanly: %s",
                   qPrintable((dialogs.Errors + dialogs.Questions + QStringList{form->StatusText()}).join('\n')));
    };
    for (int run = 0; run <= runs; ++run) {
        TTimes warmUp;  // run 0 warms the caches
        Measure(run == 0 ? warmUp : loads, [load] { load->click(); });
        Measure(run == 0 ? warmUp : saves, [save] { save->click(); });
        requireClean(QStringLiteral("Сохранено: ") + settingsPath);
        Measure(run == 0 ? warmUp : savesAll, [saveAll] { saveAll->click(); });
        requireClean(QStringLiteral("Сохранены расписания, настройки и список музыки"));
    }
    std::printf("demo card %s, %d runs after one warm-up; goal <= 50 ms each\n", argv[1], runs);
    Report("\"Загрузить\" to the settings page filled", loads.Command);
    Report("  with the repaint after it", loads.WithRepaint);
    Report("\"Сохранить настройки\" to STNG.BIN written and verified", saves.Command);
    Report("  with the repaint after it", saves.WithRepaint);
    Report("\"Сохранить всё\" to all ten files written and verified", savesAll.Command);
    return 0;
}
