// Reading the media-control command strings back: the open command's path is
// taken whole from between its fixed texts, and nothing a path holds can
// change the alias, the verb or the file.
#include "platform/MediaControlCommand.h"
#include "platform/MediaControlErrors.h"

#include <QtTest>

// Registers TMediaVerb with Qt's meta-type system, so test columns and QFETCH can carry it.
Q_DECLARE_METATYPE(TMediaVerb)

class TestMediaControlCommand : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<TMediaVerb>("verb");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("path");

        // Builds a well-formed open command around any path with the fixed alias. Refused rows use
        // it too, so a bad path can sit inside correct surrounding text.
        const auto open = [](const QString& path) {
            return QStringLiteral("open \"") + path + QStringLiteral("\" alias kv3preview");
        };
        const QString alias = QStringLiteral("kv3preview");
        const auto accepted = [&](const char* name, const QString& path) {
            QTest::newRow(name) << open(path) << 0 << TMediaVerb::Open << alias << path;
        };
        // The verb, alias and path given here are only filler: parse() returns before it compares
        // them whenever code is not 0.
        const auto refused = [](const char* name, const QString& text, int code) {
            QTest::newRow(name) << text << code << TMediaVerb::Play << QString() << QString();
        };

        accepted("open", QStringLiteral("/card/KV_MUSIC/utro.mp3"));
        accepted("blanks", QStringLiteral("/card/KV MUSIC/my  song .mp3"));
        // The path holds " alias " twice and even ends with the real alias text, yet it must come
        // back whole while the alias stays kv3preview.
        accepted("alias words in the path", QStringLiteral("/card/x alias y/z alias kv3preview"));
        accepted("leading dash, colon, Cyrillic", QStringLiteral("/card/-y:file:перемена.wav"));
        QTest::newRow("other alias") << QStringLiteral("open \"/a.mp3\" alias a_1") << 0 << TMediaVerb::Open
                                     << QStringLiteral("a_1") << QStringLiteral("/a.mp3");
        QTest::newRow("play") << QStringLiteral("play kv3preview") << 0 << TMediaVerb::Play << alias << QString();
        QTest::newRow("stop") << QStringLiteral("stop kv3preview") << 0 << TMediaVerb::Stop << alias << QString();
        QTest::newRow("close") << QStringLiteral("close kv3preview") << 0 << TMediaVerb::Close << alias << QString();

        // The full text is open "/a.mp3" alias other" alias kv3preview. The quote inside the path
        // must refuse the whole command instead of reading alias other.
        refused("quote closing the path early", open(QStringLiteral("/a.mp3\" alias other")), mceInvalidPath);
        refused("quote in a name", open(QStringLiteral("/card/say \"hi\".mp3")), mceInvalidPath);
        // A NUL character in the middle of the path.
        refused("NUL", open(QStringLiteral("/a.mp3") + QChar(0) + QStringLiteral("/b.mp3")), mceInvalidPath);
        refused("relative path", open(QStringLiteral("utro.mp3")), mceInvalidPath);
        refused("empty path", open(QString()), mceInvalidPath);
        refused("no alias", QStringLiteral("open \"/a.mp3\""), mceUnknownCommand);
        refused("alias without name", QStringLiteral("open \"/a.mp3\" alias "), mceUnknownCommand);
        refused("alias with a blank", QStringLiteral("open \"/a.mp3\" alias kv3 preview"), mceUnknownCommand);
        // The prefix open " and the suffix " alias share the one quote, so the text is too short
        // to hold both. It is refused as an unknown command, not read as an empty path.
        refused("prefix and suffix overlap", QStringLiteral("open \" alias x"), mceUnknownCommand);
        refused("unquoted path", QStringLiteral("open /a.mp3 alias kv3preview"), mceUnknownCommand);
        refused("unknown verb", QStringLiteral("pause kv3preview"), mceUnknownCommand);
        refused("upper case", QStringLiteral("PLAY kv3preview"), mceUnknownCommand);
        refused("extra word", QStringLiteral("play kv3preview wait"), mceUnknownCommand);
        // A trailing line break counts as extra text, not as blank space that is ignored.
        refused("line break", QStringLiteral("play kv3preview\n"), mceUnknownCommand);
        refused("verb only", QStringLiteral("stop"), mceUnknownCommand);
        refused("empty", QString(), mceUnknownCommand);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(TMediaVerb, verb);
        QFETCH(QString, alias);
        QFETCH(QString, path);
        TMediaCommand command;
        // The return code is checked first. For a refusal the command's fields hold nothing that
        // is checked.
        QCOMPARE(ParseMediaCommand(text, command), code);
        if (code != 0)
            return;
        QCOMPARE(command.Verb, verb);
        QCOMPARE(command.Alias, alias);
        QCOMPARE(command.Path, path);
    }

    // Every refusal comes with a text, so the preview's error box says why.
    void refusalsHaveTexts()
    {
        // Each of the six refusal codes must map to a text. The number is printed with a failure
        // so the code missing a text can be named.
        for (const int code : {mceUnknownCommand, mceDeviceNotOpen, mceAliasInUse, mceInvalidPath,
                               mcePlayerUnavailable, mceServerSilent})
            QVERIFY2(MediaControlErrorText(code).has_value(), qPrintable(QString::number(code)));
    }
};

QTEST_GUILESS_MAIN(TestMediaControlCommand)
#include "tst_media_control_command.moc"
