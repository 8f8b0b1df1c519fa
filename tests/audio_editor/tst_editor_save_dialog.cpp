// "Сохранить фрагмент..." through the desktop's real save dialog, typed into
// as a user types: the name comes back exactly as typed, quotes included,
// and what the editor asks afterwards is answered from a script.

#include "EditorTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

using namespace EditorTest;

namespace {

// The boxes answered from a script; the save dialog is the real one.
class TTypingDialogs : public TScriptedDialogs
{
public:
    TSaveFileChoice SaveFileName(QWidget* parent, const TSaveFileRequest& request) override
    {
        SaveRequest = request;
        return TSystemDialogs().SaveFileName(parent, request);
    }
};

// Keys as a keyboard sends them: each character with its own key code.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestEditorSaveDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FSquare;
    TTypingDialogs FDialogs;
    TSimulatedWaveOut FDevice;
    std::unique_ptr<TAudioEditor> FEditor;
    // Any box of Qt's own that opened (none should): its text, closed at once.
    QStringList FStrayBoxes;

    // Clicks "Сохранить фрагмент..." and, in the dialog, replaces the name
    // with typed and presses Enter; true when the dialog was there.
    bool SaveAs(const QString& typed)
    {
        bool typedIn = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            Type(name, typed);
            QCOMPARE(name->text(), typed);
            // Whatever Qt might ask on its own is recorded and closed.
            QTimer::singleShot(200, this, [this] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    FStrayBoxes << box->text();
                    box->reject();
                }
            });
            typedIn = true;
            QTest::keyClick(name, Qt::Key_Return);
        });
        Button(*FEditor, "AudioSave")->click();
        return typedIn;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FSquare = WriteSquareWav(FDir.path(), QStringLiteral("square.wav"), 3);
        FEditor = std::make_unique<TAudioEditor>(FDialogs, FDevice);
        FEditor->Document().SetToolPath(QStringLiteral("/usr/bin/ffmpeg"));
        FEditor->SetMusicFolder(FDir.path());
        FEditor->resize(1000, 600);
        FEditor->show();
        QVERIFY(QTest::qWaitForWindowExposed(FEditor.get()));
        Load(*FEditor, FSquare);
        FEditor->SelectRange(0, 1000);
    }

    void init()
    {
        FDialogs.Questions.clear();
        FDialogs.Errors.clear();
        FStrayBoxes.clear();
    }

    void aQuotedNameIsOfferedAsAStorableOne()
    {
        // Qt's dialog would read the quotes as a list of names and return
        // "Вальс"; the name typed goes through the music list's offer.
        QSignalSpy saved(FEditor.get(), &TAudioEditor::FileSaved);
        FDialogs.Answers = {true};
        QVERIFY(SaveAs(QStringLiteral("Звонок \"Вальс\"-2")));
        WaitIdle(*FEditor);
        QCOMPARE(FStrayBoxes, QStringList());
        QCOMPARE(FDialogs.Questions.size(), 1);
        QVERIFY2(FDialogs.Questions[0].contains(QStringLiteral("Звонок \"Вальс\"-2.mp3"))
                     && FDialogs.Questions[0].contains(QStringLiteral("«Звонок 'Вальс'-2.mp3»")),
                 qPrintable(FDialogs.Questions[0]));
        const QString storable = FDir.filePath(QStringLiteral("Звонок 'Вальс'-2.mp3"));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), storable);
        QCOMPARE(TestAudio::AudioCodec(storable), QStringLiteral("mp3"));
        QVERIFY(!QFileInfo::exists(FDir.filePath(QStringLiteral("Вальс.mp3"))));
        QVERIFY(FDialogs.Errors.isEmpty());
    }

    void aQuotedNameDeclinedSavesNothing()
    {
        FDialogs.Answers = {false};
        const QStringList before = QDir(FDir.path()).entryList(QDir::Files);
        QVERIFY(SaveAs(QStringLiteral("\"a\" \"b\"")));
        WaitIdle(*FEditor);
        QCOMPARE(FDialogs.Questions.size(), 1);
        QVERIFY2(FDialogs.Questions[0].contains(QStringLiteral("\"a\" \"b\".mp3")), qPrintable(FDialogs.Questions[0]));
        QCOMPARE(Status(*FEditor), QStringLiteral("Фрагмент не сохранён"));
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files), before);
    }

    void theSourceTypedIsRefusedWithoutAQuestion()
    {
        // Neither the dialog nor the editor asks whether to replace it.
        const QByteArray source = [this] {
            QFile file(FSquare);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(SaveAs(QStringLiteral("square.wav")));
        QTest::qWait(300);
        QCOMPARE(FStrayBoxes, QStringList());
        QCOMPARE(FDialogs.Questions, QStringList());
        QCOMPARE(FDialogs.Errors, QStringList{QStringLiteral("Выберите новое имя: исходный файл не перезаписывается")});
        QCOMPARE(Status(*FEditor), QStringLiteral("Фрагмент не сохранён"));
        QFile file(FSquare);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), source);
    }

    void cleanupTestCase()
    {
        FEditor.reset();
    }
};

QTEST_MAIN(TestEditorSaveDialog)
#include "tst_editor_save_dialog.moc"
