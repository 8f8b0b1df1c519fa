// The editor's command line, read before any window exists.

#include "CommandLine.h"

#include <QTest>

// Registers the enum so that a QTest data column can hold it and QFETCH can read it.
Q_DECLARE_METATYPE(TEditorCommandLine::TAction)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestCommandLine::parse_data()
{
    using TAction = TEditorCommandLine::TAction;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TAction>("action");
    QTest::addColumn<QString>("folder");
    // Each row gives the arguments after the program name, the action expected and the folder the
    // parse keeps. The folder is compared even when the action is Help or Refuse.
    QTest::newRow("nothing") << QStringList() << TAction::Run << "";
    QTest::newRow("a card folder") << QStringList{"/media/card"} << TAction::Run << "/media/card";
    QTest::newRow("a folder after --") << QStringList{"--", "-odd"} << TAction::Run << "-odd";
    QTest::newRow("--help wins") << QStringList{"/media/card", "--help"} << TAction::Help << "/media/card";
    QTest::newRow("-h") << QStringList{"-h"} << TAction::Help << "";
    QTest::newRow("--version") << QStringList{"--version"} << TAction::Version << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << TAction::Refuse << "";
    // The first folder is still kept even though the line is refused.
    QTest::newRow("two folders") << QStringList{"/a", "/b"} << TAction::Refuse << "/a";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(TEditorCommandLine::TAction, action);
    QFETCH(QString, folder);
    const TEditorCommandLine line = ParseEditorCommandLine(arguments);
    QCOMPARE(line.Action, action);
    QCOMPARE(line.CardFolder, folder);
    // A refusal text is present exactly when the action is Refuse, so every other action must
    // leave it empty.
    QCOMPARE(line.Refusal.isEmpty(), action != TEditorCommandLine::TAction::Refuse);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
