// The desktop's own boxes and the save dialog behind TUserDialogs, answered
// by clicking and typing as a user does.

#include "ui_support/UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// Registering TSaveChoice as a metatype lets it be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(TSaveChoice)

class TestSystemDialogs : public QObject
{
    Q_OBJECT

private slots:
    void saveQuestionAnswers_data();
    void saveQuestionAnswers();
    void errorSaveQuestionAnswers_data();
    void errorSaveQuestionAnswers();
    void saveNamesComeBackAsTyped_data();
    void saveNamesComeBackAsTyped();
    void anExistingFileIsAskedAbout_data();
    void anExistingFileIsAskedAbout();
    void theSaveDialogsColumnsShowTheirTexts();
};

namespace {

// Returns the first visible message box among the top-level windows, or null when none is shown;
// callers verify the result before using it.
QMessageBox* ShownBox()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

// Null both when no modal window is active and when the active one is not a file dialog.
QFileDialog* ShownFileDialog()
{
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

// Keys as a keyboard sends them: each character with its own key code.
void Type(QWidget* widget, const QString& text)
{
    // The key code is the upper-case character's code, which is how Qt numbers its letter keys
    // (Key_A is 'A'), while the event text keeps the character with its own case, which is what
    // the line edit inserts.
    for (const QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

// The name field of the shown save dialog, emptied as Ctrl+A and typing do.
void TypeName(QFileDialog& dialog, const QString& text)
{
    // The field is looked up by the object name Qt's widget-based dialog gives it; a failing
    // QVERIFY here returns from this helper only, though the failure is still recorded for the
    // test.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    // Ctrl+A selects the prefilled name, so the typed text replaces it instead of being appended.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    Type(name, text);
    // Return accepts the dialog as its Save button would, which is what ends SaveFileName or
    // brings up the question about an existing file.
    QTest::keyClick(name, Qt::Key_Return);
}

// Filter index 0 is MP3 and 1 is WAV, in the same order as the extensions; "fragment" is the
// prefilled name that TypeName replaces.
TSaveFileRequest FragmentRequest(const QString& folder)
{
    TSaveFileRequest request;
    request.Title = QStringLiteral("Сохранить фрагмент");
    request.Filters = {QStringLiteral("MP3 (*.mp3)"), QStringLiteral("WAV (*.wav)")};
    request.Extensions = {QStringLiteral("mp3"), QStringLiteral("wav")};
    request.Folder = folder;
    request.FileName = QStringLiteral("fragment");
    return request;
}

} // namespace

void TestSystemDialogs::saveQuestionAnswers_data()
{
    // The caption of the button clicked; none: Escape.
    QTest::addColumn<QString>("button");
    QTest::addColumn<TSaveChoice>("choice");
    QTest::newRow("save all") << QStringLiteral("Сохранить всё") << TSaveChoice::SaveAll;
    QTest::newRow("don't save") << QStringLiteral("Не сохранять") << TSaveChoice::DontSave;
    QTest::newRow("cancel") << QStringLiteral("Отмена") << TSaveChoice::Cancel;
    QTest::newRow("escape") << QString() << TSaveChoice::Cancel;
}

void TestSystemDialogs::saveQuestionAnswers()
{
    QFETCH(QString, button);
    QFETCH(TSaveChoice, choice);
    QString shownText;
    QStringList captions;
    // The zero timer fires only once AskToSave has shown its box and entered the box's event loop,
    // so the box is found and answered from inside the call below; the references stay valid
    // because the call returns only after the box is answered. With an empty caption no button
    // matches the loop, so Escape alone answers.
    QTimer::singleShot(0, this, [&] {
        QMessageBox* box = ShownBox();
        QVERIFY(box);
        shownText = box->text();
        for (QAbstractButton* shown : box->buttons())
            captions << shown->text();
        if (button.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        for (QAbstractButton* shown : box->buttons())
            if (shown->text() == button)
                shown->click();
    });
    TSystemDialogs dialogs;
    // The text is handed over with CR LF line ends and checked below as shown with plain LF.
    QCOMPARE(dialogs.AskToSave(nullptr, QStringLiteral("Есть несохранённые изменения:\r\n• настройки")), choice);
    QCOMPARE(shownText, QStringLiteral("Есть несохранённые изменения:\n• настройки"));
    // Sorting makes the check independent of the order in which the platform's style lays out the
    // buttons.
    captions.sort();
    QCOMPARE(captions, QStringList({QStringLiteral("Не сохранять"), QStringLiteral("Отмена"),
                                    QStringLiteral("Сохранить всё")}));
}

void TestSystemDialogs::errorSaveQuestionAnswers_data()
{
    // The caption of the button clicked; none: Escape, or Enter on the default.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saves");
    QTest::newRow("save anyway") << QStringLiteral("Сохранить всё равно") << 0 << true;
    QTest::newRow("cancel") << QStringLiteral("Отмена") << 0 << false;
    QTest::newRow("escape") << QString() << int(Qt::Key_Escape) << false;
    QTest::newRow("enter") << QString() << int(Qt::Key_Return) << false;
}

void TestSystemDialogs::errorSaveQuestionAnswers()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, saves);
    QStringList captions;
    // The Enter row expects no saving, which holds only if the box's default button is not the one
    // that saves.
    QTimer::singleShot(0, this, [&] {
        QMessageBox* box = ShownBox();
        QVERIFY(box);
        for (QAbstractButton* shown : box->buttons())
            captions << shown->text();
        // Zero means a button is clicked by its caption instead of a key being sent.
        if (key != 0)
            QTest::keyClick(box, Qt::Key(key));
        for (QAbstractButton* shown : box->buttons())
            if (shown->text() == button)
                shown->click();
    });
    TSystemDialogs dialogs;
    QCOMPARE(dialogs.SaveDespiteErrors(nullptr, QStringLiteral("На карте есть ошибки")), saves);
    captions.sort();
    QCOMPARE(captions, QStringList({QStringLiteral("Отмена"), QStringLiteral("Сохранить всё равно")}));
}

void TestSystemDialogs::saveNamesComeBackAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    // The number of Down presses in the list of types, counted from its first entry.
    QTest::addColumn<int>("filter");
    // Relative to the folder the dialog opened in.
    QTest::addColumn<QString>("chosen");
    // Qt's own dialog would return "Вальс" and "b" for the first two.
    QTest::newRow("quotes in a name") << QStringLiteral("Звонок \"Вальс\"-2") << 0
                                      << QStringLiteral("Звонок \"Вальс\"-2.mp3");
    QTest::newRow("two quoted words, WAV") << QStringLiteral("\"a\" \"b\"") << 1 << QStringLiteral("\"a\" \"b\".wav");
    QTest::newRow("an extension of its own") << QStringLiteral("bell.wav") << 0 << QStringLiteral("bell.wav");
    // A dot is left to the caller, which knows what it means.
    QTest::newRow("a dot at the end") << QStringLiteral("bell.") << 0 << QStringLiteral("bell.");
    QTest::newRow("in a subfolder") << QStringLiteral("sub/bell") << 0 << QStringLiteral("sub/bell.mp3");
}

void TestSystemDialogs::saveNamesComeBackAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, chosen);
    QTemporaryDir folder;
    // The subfolder must exist for "sub/bell" to be accepted as a name inside it.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("sub")));
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        QFileDialog* dialog = ShownFileDialog();
        QVERIFY(dialog);
        // The widgets found below by name exist only in Qt's own widget dialog, not in a native
        // one.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        shown = true;
        // The type chosen as a user chooses it, in the list of types.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        types->setFocus();
        // With 0 presses MP3 stays chosen and "bell" comes back as "bell.mp3"; with 1 press WAV is
        // chosen and the chosen type's extension is added.
        for (int i = 0; i < filter; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        TypeName(*dialog, typed);
    });
    TSystemDialogs dialogs;
    const TSaveFileChoice choice = dialogs.SaveFileName(nullptr, FragmentRequest(folder.path()));
    // Checks that the timer found the dialog and answered it, not that SaveFileName returned on
    // its own.
    QVERIFY(shown);
    QCOMPARE(choice.FileName, folder.filePath(chosen));
    // The filter index returned equals the number of Down presses made in the list of types.
    QCOMPARE(choice.FilterIndex, filter);
}

void TestSystemDialogs::anExistingFileIsAskedAbout_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replaced") << true;
    QTest::newRow("kept: the dialog stays") << false;
}

void TestSystemDialogs::anExistingFileIsAskedAbout()
{
    QFETCH(bool, replace);
    QTemporaryDir folder;
    // The existing name holds quotes, so the question is asked about the name exactly as it is
    // typed below.
    const QString existing = folder.filePath(QStringLiteral("Звонок \"Вальс\".mp3"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString asked;
    bool stayed = false;
    QTimer::singleShot(0, this, [&] {
        QFileDialog* dialog = ShownFileDialog();
        QVERIFY(dialog);
        // This second timer is queued before Return is pressed and fires inside the replace
        // question's own event loop, which opens while the dialog accepts the name.
        QTimer::singleShot(0, this, [&] {
            QMessageBox* box = ShownBox();
            QVERIFY(box);
            asked = box->text();
            // Yes lets the dialog return the existing path; No returns to the dialog, which stays
            // open.
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            if (!replace)
                QTimer::singleShot(0, this, [&] {
                    stayed = ShownFileDialog() != nullptr;
                    if (QFileDialog* open = ShownFileDialog())
                        open->reject();
                });
        });
        TypeName(*dialog, QStringLiteral("Звонок \"Вальс\""));
    });
    TSystemDialogs dialogs;
    const TSaveFileChoice choice = dialogs.SaveFileName(nullptr, FragmentRequest(folder.path()));
    QCOMPARE(asked, QStringLiteral("Файл уже существует:\n%1\nЗаменить его?").arg(existing));
    // The kept case returns an empty name because the dialog was rejected after the question.
    QCOMPARE(choice.FileName, replace ? existing : QString());
    QCOMPARE(stayed, !replace);
}

void TestSystemDialogs::theSaveDialogsColumnsShowTheirTexts()
{
    // Every column of the file list is as wide as its texts, and all of
    // them are in sight. The test runs with Russian dates ("14.12.2026
    // 00:06"), longer than those Qt sizes the column for.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("bell.mp3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        QFileDialog* dialog = ShownFileDialog();
        QVERIFY(dialog);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view && view->isVisible());
        // The file list is filled asynchronously, so this waits until the one file shows.
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
        // Gives the view a moment to size its columns after the row has arrived.
        QTest::qWait(50);
        QHeaderView* header = view->header();
        // What the view itself says a column needs for its cells.
        const auto* cells = static_cast<const QAbstractItemView*>(view);
        for (int column = 0; column < header->count(); ++column) {
            const QString text = view->model()->index(0, column, view->rootIndex()).data().toString();
            QVERIFY2(header->sectionSize(column) >= cells->sizeHintForColumn(column),
                     qPrintable(QStringLiteral("%1 (%2): %3 < %4")
                                    .arg(column)
                                    .arg(text)
                                    .arg(header->sectionSize(column))
                                    .arg(cells->sizeHintForColumn(column))));
        }
        // The header's length, the sum of all section widths, fits in the viewport, so no column
        // is hidden past its right edge.
        QVERIFY2(header->length() <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(header->length()).arg(view->viewport()->width())));
        checked = true;
        // Rejecting makes SaveFileName return an empty name, as the comparison below expects.
        dialog->reject();
    });
    TSystemDialogs dialogs;
    QCOMPARE(dialogs.SaveFileName(nullptr, FragmentRequest(folder.path())).FileName, QString());
    // A failed check inside the timer returns early and leaves this false, so the failure cannot
    // pass unseen.
    QVERIFY(checked);
}

QTEST_MAIN(TestSystemDialogs)
#include "tst_system_dialogs.moc"
