// The window and the search of mounted cards: neither the window nor the
// card it was given waits for the search, and the mounted cards reach the
// menu, "Обзор..." and, when no folder was known, the start-up load when
// the answer comes.

#include "MainWindowTestSupport.h"
#include "StandInCardSearch.h"

#include "card/CardLocations.h"

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

using namespace TestCard;

class TestMountedCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAndNamedCardDoNotWait();
    void startFolderFromTheAnswer_data();
    void startFolderFromTheAnswer();
    void choiceMadeBeforeTheAnswerStays();

private:
    static QMenu* CardsMenu(const TMainForm& form);
    // The remembered card folder of this test alone: the other window tests
    // running beside it remember theirs.
    QTemporaryDir Config;
};

void TestMountedCards::initTestCase()
{
    QVERIFY(Config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config.path()));
}

QMenu* TestMountedCards::CardsMenu(const TMainForm& form)
{
    for (QAction* top : Child<QMenuBar>(form, "AppMenu")->actions())
        for (QAction* item : top->menu()->actions())
            if (item->menu() && item->text().remove(QLatin1Char('&')) == QStringLiteral("Карты памяти"))
                return item->menu();
    qFatal("no menu \"Карты памяти\"");
}

void TestMountedCards::windowAndNamedCardDoNotWait()
{
    // The search never answers while the window is built and shown: the card
    // named on the command line is loaded all the same.
    QTemporaryDir named;
    WriteDay(named.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({Event(Job(8, 0))}));
    QTemporaryDir mounted;
    QVERIFY(QDir().mkpath(mounted.filePath(QStringLiteral("A&B/KV_SCHED"))));
    TStandInCardSearch search;
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), search, named.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(search.Starts, 1);
    QCOMPARE(form.StatusText(), QStringLiteral("Загружено из ") + named.path());
    QCOMPARE(Grid(form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("08:00"));
    QVERIFY(!CardsMenu(form)->menuAction()->isVisible());

    // The answer fills "Карты памяти" and changes nothing loaded.
    const QString card = mounted.filePath(QStringLiteral("A&B"));
    search.Answer({card, QStringLiteral("/media/anna/KV3")}, {QStringLiteral("/mnt/stuck")});
    QVERIFY(CardsMenu(form)->menuAction()->isVisible());
    // Numbered for the keyboard; the path's own '&' is shown, not taken for
    // an access key.
    QStringList items;
    for (const QAction* item : CardsMenu(form)->actions())
        items << item->text();
    QCOMPARE(items, QStringList({"&1 " + QString(card).replace("&", "&&"), "&2 /media/anna/KV3"}));
    QCOMPARE(form.Card().RootDir(), named.path());

    // Opening "Файл" asks again; the menu keeps the last answer meanwhile.
    QMenu* fileMenu = Child<QMenuBar>(form, "AppMenu")->actions().first()->menu();
    fileMenu->popup(form.mapToGlobal(QPoint(0, 0)));
    QTRY_COMPARE(search.Starts, 2);
    fileMenu->hide();
    QCOMPARE(CardsMenu(form)->actions().size(), 2);
    search.Answer({});
    QVERIFY(!CardsMenu(form)->menuAction()->isVisible());
    search.Answer({card});

    // "Обзор..." starts in the folder the bar names; in the mounted card
    // only when the bar names no folder. An item loads its card.
    dialogs.FolderChoice.clear();
    Button(form, QStringLiteral("Обзор..."))->click();
    QCOMPARE(dialogs.FolderStart, named.path());
    QCOMPARE(RootEdit(form)->text(), named.path());
    RootEdit(form)->setText(named.filePath(QStringLiteral("no such folder")));
    Button(form, QStringLiteral("Обзор..."))->click();
    QCOMPARE(dialogs.FolderStart, card);
    CardsMenu(form)->actions().first()->trigger();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(form.Card().RootDir(), card);
    QCOMPARE(form.StatusText(), QStringLiteral("Загружено из ") + card);
}

void TestMountedCards::startFolderFromTheAnswer_data()
{
    QTest::addColumn<bool>("cardMounted");
    QTest::addColumn<bool>("rememberedSilent");
    QTest::addColumn<QString>("expected");  // "mounted", "remembered" or none
    QTest::newRow("a mounted card") << true << false << "mounted";
    QTest::newRow("no card mounted: the card used last") << false << false << "remembered";
    QTest::newRow("the card used last on a mount that does not answer") << false << true << "";
}

void TestMountedCards::startFolderFromTheAnswer()
{
    QFETCH(bool, cardMounted);
    QFETCH(bool, rememberedSilent);
    QFETCH(QString, expected);
    QTemporaryDir mounted;
    QTemporaryDir remembered;
    QVERIFY(QDir().mkpath(mounted.filePath(QStringLiteral("KV_SETNG"))));
    QVERIFY(QDir().mkpath(remembered.filePath(QStringLiteral("KV_SCHED"))));
    CardLocations::RememberCardFolder(remembered.path());

    TStandInCardSearch search;
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), search, QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString noCard =
        QStringLiteral("Папка карты не выбрана: выберите её кнопкой «Обзор...» и нажмите «Загрузить»");
    QCOMPARE(form.StatusText(), noCard);

    search.Answer(cardMounted ? QStringList{mounted.path()} : QStringList(),
                  rememberedSilent ? QStringList{remembered.path()} : QStringList());
    const QString folder = expected == "mounted" ? mounted.path() : expected == "remembered" ? remembered.path() : "";
    QCOMPARE(RootEdit(form)->text(), folder);
    QCOMPARE(form.Card().RootDir(), folder);
    QCOMPARE(form.StatusText(), folder.isEmpty() ? noCard : QStringLiteral("Загружено из ") + folder);

    // Only the first answer chooses the start folder.
    QTemporaryDir later;
    search.Answer({later.path()});
    QCOMPARE(form.Card().RootDir(), folder);
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestMountedCards::choiceMadeBeforeTheAnswerStays()
{
    // The user chose a folder while the search was still out: its answer
    // loads nothing over it.
    QTemporaryDir chosen;
    QTemporaryDir mounted;
    TStandInCardSearch search;
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), search, QString());
    RootEdit(form)->setText(chosen.path());
    search.Answer({mounted.path()});
    QCOMPARE(RootEdit(form)->text(), chosen.path());
    QVERIFY(form.Card().RootDir().isEmpty());
}

QTEST_MAIN(TestMountedCards)
#include "tst_mounted_cards.moc"
