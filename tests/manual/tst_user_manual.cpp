// The user manual as the build leaves it beside the program (the folder
// "manual" beside this test is a link to it, as beside a program carried on
// a card): every page well formed, without scripts or fonts to download, its
// links and pictures there, every picture taken by this build's window;
// every menu item and button of the window named in it; and the menu item
// and F1 opening the right chapter in the browser, or saying where the file
// is.

#include "main_window/MainForm.h"
#include "main_window/UserManual.h"
#include "main_window/MainWindowTestSupport.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Every check reads the manual from a "manual" folder in the directory of the running test binary,
// so the test passes only where the build has put the manual or a link to it there.
QString ManualFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/manual");
}

// What ReadPage gathers from one page: its character data joined together, the href of each a and
// link element, the src of each img, every id attribute, and findings that the well-formedness
// check requires to be empty.
struct TManualPage
{
    QString Text;
    QStringList Links;
    QStringList Pictures;
    QStringList Ids;
    QStringList Problems;
};

// Reads the page as XML, so HTML that is not well-formed XML is recorded as a problem with its
// line instead of being accepted; a file that cannot be opened ends the whole run through qFatal.
TManualPage ReadPage(const QString& path)
{
    TManualPage page;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attributes = xml.attributes();
            // Script and iframe elements are reported by tag, for example "<script>".
            if (xml.name() == QLatin1String("script") || xml.name() == QLatin1String("iframe"))
                page.Problems << QStringLiteral("<%1>").arg(xml.name());
            if (attributes.hasAttribute(QStringLiteral("id")))
                page.Ids << attributes.value(QStringLiteral("id")).toString();
            if (xml.name() == QLatin1String("a"))
                page.Links << attributes.value(QStringLiteral("href")).toString();
            if (xml.name() == QLatin1String("link"))
                page.Links << attributes.value(QStringLiteral("href")).toString();
            if (xml.name() == QLatin1String("img"))
                page.Pictures << attributes.value(QStringLiteral("src")).toString();
            // An attribute whose name starts with "on", such as onclick, counts as inline script
            // and is reported by its name.
            for (const auto& attribute : attributes)
                if (attribute.name().startsWith(QLatin1String("on")))
                    page.Problems << attribute.name().toString();
        }
        else if (xml.isCharacters())
            page.Text += xml.text();
    }
    // The reader stops at the first error, so Text, Links and Pictures hold only what came before
    // it.
    if (xml.hasError())
        page.Problems << QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return page;
}

QStringList Pages()
{
    // Only files directly in the folder are listed, sorted by name, so failures come in a stable
    // order.
    return QDir(ManualFolder()).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// Captions as the manual writes them: no access key, the key after a tab
// left out, three dots for an ellipsis, in guillemets.
QString Named(QString caption)
{
    // Traced on "&Save…\tCtrl+S": the ampersand goes, then everything from the tab on, then the
    // ellipsis becomes "...", giving «Save...».
    caption.remove(QLatin1Char('&'));
    caption = caption.section(QLatin1Char('\t'), 0, 0);
    caption.replace(QStringLiteral("…"), QStringLiteral("..."));
    return QStringLiteral("«") + caption.simplified() + QStringLiteral("»");
}

QString AllText()
{
    QString text;
    for (const QString& name : Pages())
        text += ReadPage(ManualFolder() + QLatin1Char('/') + name).Text;
    // Ellipses are normalised as in Named and whitespace is collapsed, so a caption broken across
    // lines in the HTML still matches. Pages are joined with no separator.
    return text.replace(QStringLiteral("…"), QStringLiteral("...")).simplified();
}

// Collects captions depth first, each submenu's items right after the item that opens it;
// separators have no caption and are skipped.
void WalkMenu(const QMenu& menu, QStringList& captions)
{
    for (const QAction* item : menu.actions()) {
        if (item->isSeparator())
            continue;
        captions << item->text();
        if (item->menu())
            WalkMenu(*item->menu(), captions);
    }
}

// Hashes the file's whole content and returns lower-case hex, so it can be compared with the text
// each picture carries.
QString Sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

class TUserManualTest : public QObject
{
    Q_OBJECT

private:
    // Copy of the demo card, made once in initTestCase and shared by every test that opens the
    // window; it is deleted with the test object.
    QTemporaryDir Card;

    std::unique_ptr<TMainForm> WindowOnDemoCard(TScriptedDialogs& dialogs)
    {
        return ShownForm(dialogs, Card.path());
    }

    // Returns the last document the scripted dialogs were asked to open, or an empty string if
    // there was none. Local files are canonicalised so they compare equal to Chapter even though
    // "manual" is a link.
    QString Browsed(const TScriptedDialogs& dialogs) const
    {
        if (dialogs.BrowsedDocuments.isEmpty())
            return QString();
        const QUrl document = dialogs.BrowsedDocuments.last();
        return document.isLocalFile() ? QFileInfo(document.toLocalFile()).canonicalFilePath() : document.toString();
    }

    // Canonical path of a chapter, with the "manual" link resolved the same way as in Browsed.
    QString Chapter(const QString& name) const
    {
        return QFileInfo(ManualFolder() + QLatin1Char('/') + name).canonicalFilePath();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Card.isValid());
        TestCard::CopyFolder(QStringLiteral(DEMO_CARD_PATH), Card.path());
        // On failure the message prints the folder where index.html was expected.
        QVERIFY2(QFileInfo::exists(ManualFolder() + QStringLiteral("/index.html")), qPrintable(ManualFolder()));
    }

    void pagesAreWellFormedAndSelfContained()
    {
        const QStringList pages = Pages();
        // At least ten pages are required, so an empty or cut-down folder fails rather than
        // passing with nothing checked.
        QVERIFY(pages.size() >= 10);
        for (const QString& name : pages) {
            const TManualPage page = ReadPage(ManualFolder() + QLatin1Char('/') + name);
            QVERIFY2(page.Problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + page.Problems.join(", ")));
            QVERIFY2(!page.Pictures.isEmpty(), qPrintable(name + QStringLiteral(" shows no picture")));
        }
        // Fonts are the desktop's: the style sheet downloads nothing.
        QFile style(ManualFolder() + QStringLiteral("/manual.css"));
        QVERIFY(style.open(QIODevice::ReadOnly));
        const QByteArray css = style.readAll();
        // Because any url( is refused, the style sheet can refer to no other file at all, pictures
        // included.
        QVERIFY(!css.contains("@font-face") && !css.contains("@import") && !css.contains("url("));
    }

    void linksResolve()
    {
        const QStringList pages = Pages();
        // The contents page counts as reached from the start, since no page has to link to it.
        QStringList reached{UserManual::ContentsPage};
        for (const QString& name : pages) {
            const TManualPage page = ReadPage(ManualFolder() + QLatin1Char('/') + name);
            for (const QString& link : page.Links + page.Pictures) {
                const QUrl url(link);
                // Only relative links pass: a scheme such as http or file, or a path from the
                // root, would lead out of the manual folder.
                QVERIFY2(url.scheme().isEmpty() && !link.startsWith(QLatin1Char('/')),
                         qPrintable(name + QStringLiteral(" leaves the manual: ") + link));
                // A link that is only a fragment, such as "#keys", points into the page it is on,
                // so that page's name becomes the target.
                const QString target = url.path().isEmpty() ? name : url.path();
                QVERIFY2(QFileInfo(ManualFolder() + QLatin1Char('/') + target).isFile(),
                         qPrintable(name + QStringLiteral(" links to a missing ") + link));
                // The fragment must equal an id in the target page, which is read again for each
                // such link.
                if (url.hasFragment())
                    QVERIFY2(ReadPage(ManualFolder() + QLatin1Char('/') + target).Ids.contains(url.fragment()),
                             qPrintable(name + QStringLiteral(" links to a missing place ") + link));
                reached << target;
            }
        }
        // Every chapter can be reached from another page.
        for (const QString& name : pages)
            QVERIFY2(reached.contains(name), qPrintable(name + QStringLiteral(" is linked from nowhere")));
    }

    void picturesComeFromThisBuild()
    {
        // Each picture must carry this hash in its "Kv3Build" text.
        const QString build = Sha256Of(QStringLiteral(MANUAL_PICTURES_PROGRAM));
        QStringList shown;
        for (const QString& name : Pages())
            shown << ReadPage(ManualFolder() + QLatin1Char('/') + name).Pictures;
        // A picture that is shown on several pages is checked only once.
        shown.removeDuplicates();
        const QStringList taken =
            QDir(ManualFolder() + QStringLiteral("/pictures")).entryList({QStringLiteral("*.png")}, QDir::Files);
        for (const QString& picture : shown) {
            const QImage image(ManualFolder() + QLatin1Char('/') + picture);
            QVERIFY2(!image.isNull(), qPrintable(picture));
            QCOMPARE(image.size(), QSize(1280, 720));
            QVERIFY2(image.text(QStringLiteral("Kv3Build")) == build,
                     qPrintable(picture + QStringLiteral(" was taken by another build")));
        }
        // Nothing taken that no page shows.
        for (const QString& picture : taken)
            QVERIFY2(shown.contains(QStringLiteral("pictures/") + picture), qPrintable(picture + QStringLiteral(" is shown nowhere")));
    }

    void everyCommandIsNamed()
    {
        TScriptedDialogs dialogs;
        const auto form = WindowOnDemoCard(dialogs);
        // A user who looks at every page, and opens every menu.
        auto* pages = form->findChild<QTabWidget*>(QStringLiteral("Pages"));
        // Each tab is made current, with events processed, before any caption is collected, so
        // buttons on every page are included.
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
        }
        QStringList captions;
        for (const QAction* top : form->menuBar()->actions()) {
            captions << top->text();
            WalkMenu(*top->menu(), captions);
        }
        // More than 40 captions must come from the menus alone, because the buttons are added only
        // after this check.
        QVERIFY(captions.size() > 40);
        for (const QPushButton* button : form->findChildren<QPushButton*>())
            captions << button->text();
        const QString text = AllText();
        QStringList missing;
        // A caption counts as named only when it appears, normalised and in guillemets, somewhere
        // in the joined text of all pages.
        for (const QString& caption : captions)
            if (!text.contains(Named(caption)))
                missing << Named(caption);
        // A caption that is missing for several buttons or items is reported once.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the manual: ") + missing.join(", ")));
    }

    void menuItemOpensContents()
    {
        TScriptedDialogs dialogs;
        const auto form = WindowOnDemoCard(dialogs);
        // The item is found by its full caption, including the tab and the shortcut.
        MenuItem(*form, QStringLiteral("Руководство пользователя\tF1"))->trigger();
        QCOMPARE(Browsed(dialogs), Chapter(QStringLiteral("index.html")));
        QVERIFY(dialogs.Warnings.isEmpty());
    }

    void f1OnPageOpensItsChapter_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("chapter");
        // Each row pairs a tab index of the Pages widget with the chapter F1 must open there.
        QTest::newRow("schedule") << 0 << "schedule.html";
        QTest::newRow("settings") << 1 << "settings.html";
        QTest::newRow("music") << 2 << "music.html";
        QTest::newRow("audio editor") << 3 << "audio.html";
    }

    void f1OnPageOpensItsChapter()
    {
        QFETCH(int, page);
        QFETCH(QString, chapter);
        TScriptedDialogs dialogs;
        const auto form = WindowOnDemoCard(dialogs);
        auto* pages = form->findChild<QTabWidget*>(QStringLiteral("Pages"));
        pages->setCurrentIndex(page);
        // Focus is moved into the page so that F1 is pressed where a user would press it; if no
        // widget has focus after the events, the page widget receives the key.
        pages->currentWidget()->setFocus();
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : pages->currentWidget();
        QTest::keyClick(focus, Qt::Key_F1);
        QCOMPARE(Browsed(dialogs), Chapter(chapter));
        // Exactly one document may be opened, so a single F1 press must not open a chapter twice.
        QCOMPARE(dialogs.BrowsedDocuments.size(), 1);
    }

    void f1InDialogOpensItsChapter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chapter");
        QTest::newRow("card check") << "Проверить карту" << "check.html";
        QTest::newRow("backups") << "Резервные копии..." << "backups.html";
        // Captions are written exactly as the menu has them: some end in three dots, others in the
        // ellipsis character.
        QTest::newRow("shift time") << "Сдвинуть время…" << "tools.html";
        QTest::newRow("template") << "Заполнить по шаблону…" << "tools.html";
        QTest::newRow("copy zone") << "Копировать зону…" << "tools.html";
        QTest::newRow("print preview") << "Печать расписания…" << "printing.html";
    }

    void f1InDialogOpensItsChapter()
    {
        QFETCH(QString, command);
        QFETCH(QString, chapter);
        TScriptedDialogs dialogs;
        const auto form = WindowOnDemoCard(dialogs);
        QString opened;
        // F1 is pressed while the modal dialog is open, what was browsed is recorded, and the
        // dialog is rejected so that trigger returns.
        dialogs.OnModal = [&](QDialog& dialog) {
            QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(focus, Qt::Key_F1);
            opened = Browsed(dialogs);
            return int(QDialog::Rejected);
        };
        MenuItem(*form, command)->trigger();
        // If the command shows no dialog, opened stays empty and the comparison fails.
        QCOMPARE(opened, Chapter(chapter));
    }

    void withoutBrowserTheMessageNamesTheFile()
    {
        TScriptedDialogs dialogs;
        // The scripted browser reports failure, so the window has to fall back to a warning.
        dialogs.BrowserOpens = false;
        const auto form = WindowOnDemoCard(dialogs);
        auto* pages = form->findChild<QTabWidget*>(QStringLiteral("Pages"));
        pages->setCurrentIndex(1);
        // Tab 1 is the settings page, as in the F1 rows above; the single warning must contain the
        // full path of settings.html.
        QTest::keyClick(pages->currentWidget(), Qt::Key_F1);
        QCOMPARE(dialogs.Warnings.size(), 1);
        QVERIFY2(dialogs.Warnings.first().contains(ManualFolder() + QStringLiteral("/settings.html")),
                 qPrintable(dialogs.Warnings.first()));
    }

    void manualFoundBesideTheProgramOrInstalled_data()
    {
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<QString>("found");
        // Paths are relative to a temporary prefix whose bin folder stands for the program's
        // folder.
        QTest::newRow("beside the program") << QStringList{"bin/manual/index.html"} << "bin/manual";
        QTest::newRow("installed") << QStringList{"share/doc/kv3-schedule-editor/manual/index.html"}
                                   << "share/doc/kv3-schedule-editor/manual";
        QTest::newRow("both: the one beside wins")
            << QStringList{"bin/manual/index.html", "share/doc/kv3-schedule-editor/manual/index.html"}
            << "bin/manual";
        // A folder counts only when it holds index.html; other pages alone are not enough.
        QTest::newRow("a folder without contents") << QStringList{"bin/manual/schedule.html"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }

    void manualFoundBesideTheProgramOrInstalled()
    {
        QFETCH(QStringList, contents);
        QFETCH(QString, found);
        QTemporaryDir prefix;
        QDir().mkpath(prefix.filePath(QStringLiteral("bin")));
        for (const QString& file : contents) {
            QDir().mkpath(QFileInfo(prefix.filePath(file)).path());
            TestCard::WriteRaw(prefix.filePath(file), "<html/>");
        }
        const QString folder = UserManual::Folder(prefix.filePath(QStringLiteral("bin")));
        // An empty expected value means Folder must return a null QString.
        QCOMPARE(folder, found.isEmpty() ? QString() : prefix.filePath(found));
    }

    void missingManualNamesWhereItLooked()
    {
        QTemporaryDir nowhere;
        // With no manual anywhere, both places that were searched are returned in order: beside
        // the program first, then the installed location.
        const QStringList looked = UserManual::ContentsCandidates(nowhere.path());
        QCOMPARE(looked.size(), 2);
        QCOMPARE(looked.first(), nowhere.path() + QStringLiteral("/manual/index.html"));
        // Only the end of the installed path is checked, because the test does not fix its prefix.
        QVERIFY(looked.last().endsWith(QStringLiteral("/share/doc/kv3-schedule-editor/manual/index.html")));
    }
};

QTEST_MAIN(TUserManualTest)
#include "tst_user_manual.moc"
