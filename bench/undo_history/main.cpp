// How much memory the undo history keeps after a long day of editing, on a
// copy of the demo card: 1,000 edits of the schedule grid (rows added and
// deleted in turn, each edit a snapshot of the zone before and after it),
// then 1,000 edits of every page in turn (the grid, two settings lists, a
// music row deleted and scanned back in), each measured as the heap in use
// before the edits, after them, and once "Загрузить" has cleared the
// history.
//
// Usage: undo_history_bench CARD_FOLDER [EDITS]

#include "main_window/MainWindowTestSupport.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

qint64 HeapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// Runs edits steps (step k is steps[k % size]) on a fresh window over card.
void Measure(const char* what, const QString& card, int edits,
             const std::function<std::vector<std::function<void()>>(TMainForm&)>& stepsOf)
{
    QTemporaryDir work;
    TestCard::CopyFolder(card, work.path());
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, work.path());
    BuildAllPages(*form);
    const std::vector<std::function<void()>> steps = stepsOf(*form);

    const qint64 before = HeapInUse();
    for (int edit = 0; edit < edits; ++edit)
        steps[edit % steps.size()]();
    const qint64 edited = HeapInUse();
    const int recorded = EditItem(*form, 0)->isEnabled() ? Child<QUndoStack>(*form)->count() : 0;
    dialogs.SaveAnswers = {TSaveChoice::DontSave};
    Button(*form, QStringLiteral("Загрузить"))->click();
    const qint64 cleared = HeapInUse();
    if (!dialogs.Errors.isEmpty() || dialogs.SaveQuestions.size() != 1 || recorded != edits)
        qFatal("the edits did not run cleanly (%d of %d recorded): %s", recorded, edits,
               qPrintable((dialogs.Errors + dialogs.SaveQuestions).join('\n')));
    std::printf("%s, %d edits: heap +%.2f MB; the cleared history gave back %.2f MB (%.1f KB an edit)\n", what, edits,
                (edited - before) / 1048576.0, (edited - cleared) / 1048576.0, (edited - cleared) / 1024.0 / edits);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: undo_history_bench CARD_FOLDER [EDITS]\n");
        return 2;
    }
    const QString card = QString::fromLocal8Bit(argv[1]);
    const int edits = argc > 2 ? std::max(6, std::atoi(argv[2]) / 6 * 6) : 1000 / 6 * 6;

    Measure("schedule grid (rows added and deleted)", card, edits, [](TMainForm& form) {
        QPushButton* add = Button(form, QStringLiteral("Добавить событие"));
        QPushButton* remove = Button(form, QStringLiteral("Удалить строку"));
        return std::vector<std::function<void()>>{[add] { add->click(); }, [remove] { remove->click(); }};
    });
    Measure("every page in turn", card, edits, [](TMainForm& form) {
        QPushButton* add = Button(form, QStringLiteral("Добавить событие"));
        QPushButton* remove = Button(form, QStringLiteral("Удалить строку"));
        auto* lcd = SettingsControl<QComboBox>(form, QStringLiteral("Яркость LCD"));
        auto* slw = SettingsControl<QComboBox>(form, QStringLiteral("Яркость вторичных часов"));
        auto* music = Child<QTableWidget>(form, QStringLiteral("MusicGrid"));
        QPushButton* removeMusic = Button(form, QStringLiteral("Удалить"));
        QAction* scan = MenuItem(form, QStringLiteral("Сканировать KV_MUSIC"));
        auto other = [](QComboBox* box) { box->setCurrentIndex(box->currentIndex() == 0 ? 1 : 0); };
        return std::vector<std::function<void()>>{
            [add] { add->click(); },
            [remove] { remove->click(); },
            [lcd, other] { other(lcd); },
            [slw, other] { other(slw); },
            [music, removeMusic] {
                music->setCurrentCell(0, 1);
                removeMusic->click();
            },
            [scan] { scan->trigger(); }};
    });
    return 0;
}
