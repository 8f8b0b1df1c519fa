// Music files named as song titles are named: a name the card's files
// cannot hold never reaches the list, whether it comes through "Добавить
// файлы", lies in KV_MUSIC already (the merge, "Переименовать") or would go
// into a row; names of the list that lead outside the music folder are
// flagged and never opened.

#include "MusicTestSupport.h"

#include "card/CardLocations.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace TestCard;
using namespace TestMusic;

// Each slot builds its own card in a fresh QTemporaryDir and drives the window through
// TScriptedDialogs, whose OpenChoices answer the file dialog, whose Answers answer questions in
// turn, and whose Questions and Errors record what the window showed.
class TestMusicNames : public QObject
{
    Q_OBJECT

private slots:
    // The rows are shared: QTest runs each test with the slot of the same name plus "_data", and
    // both forwarders below return these rows, so adding and merging are checked on the same
    // titles.
    void songTitles_data();
    void addFilesOffersTheStorableName();
    void addFilesOffersTheStorableName_data() { songTitles_data(); }
    void filesInTheFolderAreLeftOutAndRenamed();
    void filesInTheFolderAreLeftOutAndRenamed_data() { songTitles_data(); }
    void aRefusedAddLeavesTheListWorking();
    void latinCaseIsTheSameFile();
    void listNamesOutsideTheFolderAreFlagged();
    void namesTheSystemCannotDecodeAreReported();
    void aRelativeFolderBecomesAbsolute();
    void aFragmentSavedBeforeAnyCardIsQuiet();
};

namespace {

// Builds the full expected question, CRLF breaks included, so QCOMPARE checks every character; the
// shown name and the fault come from the Kv3Binary functions themselves, so this test follows
// their wording instead of restating it.
QString AddQuestion(const QString& name, const QString& fault, const QString& storable)
{
    return QStringLiteral("Имя файла нельзя записать в список музыки: %1\r\n%2.\r\n\r\nСкопировать как «%3»?")
        .arg(name, fault, storable);
}

} // namespace

void TestMusicNames::songTitles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("storable");  // empty: the name is stored as it is
    QTest::newRow("em dash") << QStringLiteral("Гимн — 2024.mp3") << QStringLiteral("Гимн - 2024.mp3");
    QTest::newRow("guillemets") << QStringLiteral("«Школьный вальс».mp3") << QStringLiteral("'Школьный вальс'.mp3");
    QTest::newRow("typographic apostrophe and quotes") << QStringLiteral("Don’t “stop”.mp3")
                                                       << QStringLiteral("Don't 'stop'.mp3");
    QTest::newRow("accented Latin and euro") << QStringLiteral("Café 5€.wav") << QStringLiteral("Cafe 5_.wav");
    QTest::newRow("leading blank") << QStringLiteral(" lead.mp3") << QStringLiteral("lead.mp3");
    QTest::newRow("DEL") << QStringLiteral("bell\x7f.mp3") << QStringLiteral("bell_.mp3");
    // An empty storable means the name can be stored unchanged: the add asks nothing, and the
    // folder test expects the file as a second row instead of leaving it out.
    QTest::newRow("№ and ё") << QStringLiteral("Ёлка №2.mp3") << QString();
}

void TestMusicNames::addFilesOffersTheStorableName()
{
    QFETCH(QString, name);
    QFETCH(QString, storable);
    QTemporaryDir root, elsewhere;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({}));
    // The chosen file lies outside the card, so the command must copy it into KV_MUSIC under the
    // stored name.
    WriteFile(elsewhere.filePath(name));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());

    dialogs.OpenChoices = {elsewhere.filePath(name)};
    dialogs.Answers = {true};
    Button(*form, QStringLiteral("Добавить файлы"))->click();
    // stored is the name the card should hold: the storable one when a question was expected,
    // otherwise the title itself.
    const QString stored = storable.isEmpty() ? name : storable;
    if (storable.isEmpty())
        QVERIFY(dialogs.Questions.isEmpty());
    else
        QCOMPARE(dialogs.Questions,
                 QStringList{AddQuestion(Kv3Binary::VisibleName(name), Kv3Binary::MusicFileNameFault(name), storable)});
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(form->StatusText(), QStringLiteral("Добавлено в KV_MUSIC: 1, в список музыки: 1"));
    // Hidden files are listed too, so a hidden leftover beside the copy would make this list
    // longer than the single stored name.
    QCOMPARE(QDir(MusicFolder(root.path())).entryList(QDir::Files | QDir::Hidden), QStringList{stored});
    QCOMPARE(ReadMusicList(root.path()), (TMusicEntries{{1, stored}}));
    QCOMPARE(ListedFiles(*form), QStringList{stored});
}

void TestMusicNames::filesInTheFolderAreLeftOutAndRenamed()
{
    QFETCH(QString, name);
    QFETCH(QString, storable);
    QTemporaryDir root;
    // bell.mp3 can be stored as it is, so the grid still has one row when the title's file is left
    // out.
    WriteFile(MusicFolder(root.path()) + QStringLiteral("/bell.mp3"));
    WriteFile(MusicFolder(root.path()) + QLatin1Char('/') + name);
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    // A title storable unchanged is merged like any other file, giving two rows, and nothing
    // further is checked for it.
    if (storable.isEmpty()) {
        QCOMPARE(GridRows(*form).size(), 2);
        QVERIFY(GridRows(*form).contains("SD|" + name));
        return;
    }
    // Copied there by a file manager: not in the list, not offered for a
    // row, and no save gets stuck on it.
    QCOMPARE(GridRows(*form), QStringList{"SD|bell.mp3"});
    QCOMPARE(ListedFiles(*form), QStringList{"bell.mp3"});
    QVERIFY2(form->StatusText().contains(QStringLiteral("; не добавлено в список музыки файлов: 1 (см. F7)")),
             qPrintable(form->StatusText()));
    // Saving after the merge must not trip over the file left out; the list written holds only
    // bell.mp3.
    Button(*form, QStringLiteral("Сохранить всё"))->click();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(ReadMusicList(root.path()), (TMusicEntries{{1, QStringLiteral("bell.mp3")}}));

    // "Переименовать" gives it the storable name on the card and lists it.
    dialogs.Answers = {true};
    Button(*form, QStringLiteral("Переименовать"))->click();
    QCOMPARE(dialogs.Questions.size(), 1);
    // Only the end, "old → new", is checked, so the question's leading wording is not fixed here.
    QVERIFY2(dialogs.Questions[0].endsWith(name + QStringLiteral(" → ") + storable), qPrintable(dialogs.Questions[0]));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    const QStringList files = QDir(MusicFolder(root.path())).entryList(QDir::Files | QDir::Hidden);
    // Both sides are compared as sets, since this test fixes no order for the folder listing or
    // the list.
    QCOMPARE(QSet<QString>(files.begin(), files.end()), (QSet<QString>{QStringLiteral("bell.mp3"), storable}));
    QCOMPARE(ReadMusicList(root.path()), (TMusicEntries{{1, QStringLiteral("bell.mp3")}, {1, storable}}));
    const QStringList listed = ListedFiles(*form);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()), (QSet<QString>{QStringLiteral("bell.mp3"), storable}));
}

// A "no" to the rename question copies nothing and counts zero; the following add of an ordinary
// name must still copy and list it.
void TestMusicNames::aRefusedAddLeavesTheListWorking()
{
    QTemporaryDir root, elsewhere;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({}));
    const QString dash = QStringLiteral("Гимн — 2024.mp3");
    WriteFile(elsewhere.filePath(dash));
    WriteFile(elsewhere.filePath(QStringLiteral("ok.mp3")));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());

    dialogs.OpenChoices = {elsewhere.filePath(dash)};
    dialogs.Answers = {false};
    Button(*form, QStringLiteral("Добавить файлы"))->click();
    QCOMPARE(form->StatusText(), QStringLiteral("Добавлено в KV_MUSIC: 0, в список музыки: 0"));
    QVERIFY(QDir(MusicFolder(root.path())).isEmpty());

    dialogs.OpenChoices = {elsewhere.filePath(QStringLiteral("ok.mp3"))};
    Button(*form, QStringLiteral("Добавить файлы"))->click();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(form->StatusText(), QStringLiteral("Добавлено в KV_MUSIC: 1, в список музыки: 1"));
    QCOMPARE(ReadMusicList(root.path()), (TMusicEntries{{1, QStringLiteral("ok.mp3")}}));
}

// On a case-sensitive copy of a card, Song.mp3 beside song.mp3 is still one
// file of the card: adding it asks before replacing.
void TestMusicNames::latinCaseIsTheSameFile()
{
    QTemporaryDir root, elsewhere;
    WriteFile(MusicFolder(root.path()) + QStringLiteral("/song.mp3"), "old");
    WriteFile(elsewhere.filePath(QStringLiteral("Song.mp3")), "new");
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    dialogs.OpenChoices = {elsewhere.filePath(QStringLiteral("Song.mp3"))};
    dialogs.Answers = {true};
    Button(*form, QStringLiteral("Добавить файлы"))->click();
    // The question names the file already on the card, song.mp3, not the chosen Song.mp3.
    QCOMPARE(dialogs.Questions, QStringList{"Файл уже есть в KV_MUSIC:\r\nsong.mp3\r\nЗаменить его?"});
    // After "yes" the card still holds one file under its old name, now with the new bytes, and
    // the grid keeps a single row for it.
    QCOMPARE(QDir(MusicFolder(root.path())).entryList(QDir::Files), QStringList{"song.mp3"});
    QFile file(MusicFolder(root.path()) + QStringLiteral("/song.mp3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new"));
    QCOMPARE(GridRows(*form), QStringList{"SD|song.mp3"});
}

void TestMusicNames::listNamesOutsideTheFolderAreFlagged()
{
    QTemporaryDir root;
    // MUSIC.TXT is written byte for byte: a code, a tab and a name on each CRLF line; the second
    // name climbs out of KV_MUSIC through "..".
    WriteRaw(root.filePath(QStringLiteral("MUSIC.TXT")), "1\tbell.mp3\r\n1\t../../../x.mp3\r\n");
    // A file of that name does exist outside the folder, so the flag cannot rest on the file being
    // absent.
    WriteFile(root.filePath(QStringLiteral("x.mp3")));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    QVERIFY2(form->StatusText().endsWith(QStringLiteral("имён в MUSIC.TXT вне папки KV_MUSIC: 1 (удалите эти строки). Замечаний: 2")),
             qPrintable(form->StatusText()));

    ShowPage(*form, QStringLiteral("MusicTab"));
    // Row 1 holds the flagged name; the sound edit must refuse it with a status message and leave
    // the window on the music page.
    MusicGrid(*form)->setCurrentCell(1, 1);
    Child<QPushButton>(*form, QStringLiteral("EditSoundButton"))->click();
    QCOMPARE(form->StatusText(), QStringLiteral("Имя в списке музыки не указывает на файл KV_MUSIC: ../../../x.mp3"));
    QCOMPARE(Child<QTabWidget>(*form, QStringLiteral("Pages"))->currentWidget(), Child<QWidget>(*form, "MusicTab"));
}

void TestMusicNames::namesTheSystemCannotDecodeAreReported()
{
    QTemporaryDir root;
    WriteFile(MusicFolder(root.path()) + QStringLiteral("/bell.mp3"));
    // A name in another encoding (code page 1251) than the system's UTF-8.
    const QByteArray path = QFile::encodeName(MusicFolder(root.path())) + "/\xc3\xe8\xec\xed.mp3";
    // The raw POSIX call takes the name's bytes as they are, without any conversion through
    // QString; O_EXCL makes it fail instead of reusing an existing file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary folder cannot see it to remove it.
    const auto removeIt = qScopeGuard([&path] { ::unlink(path.constData()); });
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    // Only bell.mp3 becomes a row; the undecodable name is counted in the status, not shown.
    QCOMPARE(GridRows(*form), QStringList{"SD|bell.mp3"});
    // The card check names it too.
    QCOMPARE(form->StatusText(), QStringLiteral("Загружено из ") + root.path()
                                     + QStringLiteral("; файлов KV_MUSIC с именами не в кодировке системы: 1. Замечаний: 1"));
}

void TestMusicNames::aRelativeFolderBecomesAbsolute()
{
    QTemporaryDir parent;
    QVERIFY(QDir().mkpath(parent.filePath(QStringLiteral("card/KV_MUSIC"))));
    // The current folder is process-wide; it is restored before any check, since a failing QVERIFY
    // returns at once and would leave it changed for later slots.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(parent.path());
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, QString());
    RootEdit(*form)->setText(QStringLiteral("card"));
    Button(*form, QStringLiteral("Загрузить"))->click();
    QDir::setCurrent(previous);
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    // Both paths are canonical, so links inside the temporary path cannot make equal folders
    // compare unequal.
    const QString absolute = QDir(parent.path()).canonicalPath() + QStringLiteral("/card");
    QCOMPARE(QFileInfo(form->Card().RootDir()).canonicalFilePath(), absolute);
    QVERIFY(QFileInfo(RootEdit(*form)->text()).isAbsolute());
    QVERIFY(QFileInfo(form->Card().MusicFolder()).isAbsolute());
}

void TestMusicNames::aFragmentSavedBeforeAnyCardIsQuiet()
{
    QTemporaryDir root;
    const QString fragment = MusicFolder(root.path()) + QStringLiteral("/cut.mp3");
    WriteFile(fragment);
    // No card used last time either, which the window would otherwise load
    // once its search of the mounted volumes answers.
    CardLocations::RememberCardFolder(QString());
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, QString());
    RootEdit(*form)->setText(root.path());
    // A fragment saved while a folder is only typed, not loaded, must ask nothing, report nothing
    // and not create MUSIC.TXT.
    form->AudioEditorFileSaved(fragment);
    QVERIFY(dialogs.Errors.isEmpty() && dialogs.Questions.isEmpty());
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("MUSIC.TXT"))));
}

QTEST_MAIN(TestMusicNames)
#include "tst_music_names.moc"
