// How much memory the undo history keeps after a long day of editing, on a
// copy of the demo card: 1,000 edits of the schedule grid (rows added and
// deleted in turn, each edit a snapshot of the zone before and after it),
// measured as the heap in use before the edits, after them, and once
// "Загрузить" has cleared the history.
//
// Usage: undo_history_bench CARD_FOLDER [EDITS]

#include "main_window/MainWindowTestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

qint64 HeapInUse()
{
    return qint64(mallinfo2().uordblks);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: undo_history_bench CARD_FOLDER [EDITS]\n");
        return 2;
    }
    const int edits = argc > 2 ? std::max(2, std::atoi(argv[2])) : 1000;
    QTemporaryDir work;
    TestCard::CopyFolder(QString::fromLocal8Bit(argv[1]), work.path());
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, work.path());
    QPushButton* add = Button(*form, QStringLiteral("Добавить событие"));
    QPushButton* remove = Button(*form, QStringLiteral("Удалить строку"));
    const int rows = Grid(*form)->RowCount() - 1;

    const qint64 before = HeapInUse();
    for (int edit = 0; edit < edits; edit += 2) {
        add->click();
        remove->click();
    }
    const qint64 edited = HeapInUse();
    dialogs.SaveAnswers = {TSaveChoice::DontSave};
    Button(*form, QStringLiteral("Загрузить"))->click();
    const qint64 cleared = HeapInUse();
    if (!dialogs.Errors.isEmpty() || dialogs.SaveQuestions.size() != 1)
        qFatal("the edits did not run cleanly: %s", qPrintable((dialogs.Errors + dialogs.SaveQuestions).join('\n')));

    std::printf("%d edits of a zone of %d rows: heap +%.2f MB; the cleared history gave back %.2f MB "
                "(%.1f KB an edit)\n",
                edits, rows, (edited - before) / 1048576.0, (edited - cleared) / 1048576.0,
                (edited - cleared) / 1024.0 / edits);
    return 0;
}
