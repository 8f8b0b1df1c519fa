// The rule for a music file name the card can store, and the nearest name a
// song title that breaks it is offered instead.

#include "TestSupport.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <QtTest>

using namespace Kv3Binary;

// Checks MusicFileNameFault, which returns an empty string for a storable name and a message
// otherwise, and StorableMusicName, which proposes a close storable name and asks a callback
// whether a candidate is taken.
class TestMusicName : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a name, the fault MusicFileNameFault must report for it, and the name
    // StorableMusicName must propose. An empty fault means the name is kept as it is.
    void storableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("storable");
        const QString notCp866 = QStringLiteral("Имя музыки не представимо в кодовой странице 866");
        QTest::newRow("em dash") << QStringLiteral("Гимн — 2024.mp3") << notCp866 << QStringLiteral("Гимн - 2024.mp3");
        QTest::newRow("en dash, figure dash") << QStringLiteral("1–2‒3.mp3") << notCp866 << QStringLiteral("1-2-3.mp3");
        QTest::newRow("guillemets") << QStringLiteral("Гимн «Школа».mp3") << notCp866 << QStringLiteral("Гимн 'Школа'.mp3");
        QTest::newRow("typographic quotes") << QStringLiteral("„Звонок“ ”.wav") << notCp866 << QStringLiteral("'Звонок' '.wav");
        QTest::newRow("typographic apostrophe") << QStringLiteral("Don’t ʼstop‘.mp3") << notCp866
                                                << QStringLiteral("Don't 'stop'.mp3");
        QTest::newRow("ellipsis") << QStringLiteral("Ну…погоди.mp3") << notCp866 << QStringLiteral("Ну...погоди.mp3");
        // Accented Latin letters lose their accents rather than becoming underscores.
        QTest::newRow("accented Latin") << QStringLiteral("Café Señor.mp3") << notCp866 << QStringLiteral("Cafe Senor.mp3");
        QTest::newRow("euro") << QStringLiteral("5 €.mp3") << notCp866 << QStringLiteral("5 _.mp3");
        QTest::newRow("emoji") << QStringLiteral("звонок 🔔.mp3") << notCp866 << QStringLiteral("звонок _.mp3");
        // ё, Ё and № exist in code page 866, so the name has no fault and is proposed unchanged.
        QTest::newRow("№ and ё are stored") << QStringLiteral("Ёлка №2.mp3") << QString() << QStringLiteral("Ёлка №2.mp3");
        QTest::newRow("leading blank") << QStringLiteral(" lead.mp3")
                                       << QStringLiteral("Имя музыки начинается или кончается пробелом")
                                       << QStringLiteral("lead.mp3");
        QTest::newRow("DEL") << QStringLiteral("a\x7f.mp3") << QStringLiteral("Имя музыки содержит управляющий символ")
                             << QStringLiteral("a_.mp3");
        QTest::newRow("path separator") << QStringLiteral("a/b.mp3") << QStringLiteral("Имя музыки содержит разделитель пути")
                                        << QStringLiteral("a_b.mp3");
        // The double quote is refused by its own file-name rule, and the message names the
        // character. The proposal swaps it for an apostrophe.
        QTest::newRow("double quote, which FAT refuses") << QStringLiteral("say \"hi\".mp3")
                                                         << QStringLiteral("Имя файла содержит символ, недопустимый на карте: \"")
                                                         << QStringLiteral("say 'hi'.mp3");
        // Characters with no close replacement become underscores.
        QTest::newRow("only characters that go") << QStringLiteral("€€.mp3") << notCp866 << QStringLiteral("__.mp3");
        // The dash becomes a hyphen, so the proposal keeps a stem before the extension.
        QTest::newRow("nothing but an extension") << QStringLiteral("—.mp3") << notCp866 << QStringLiteral("-.mp3");
    }

    void storableNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, fault);
        QFETCH(QString, storable);
        QCOMPARE(MusicFileNameFault(name), fault);
        // The callback reports every candidate as free, so no numbered suffix is ever added here.
        const QString proposed = StorableMusicName(name, [](const QString&) { return false; });
        QCOMPARE(proposed, storable);
        // Every proposal must itself pass the same fault check.
        QCOMPARE(MusicFileNameFault(proposed), QString());
    }

    // The proposal never names a file already there, compared as the card
    // compares names (Latin letters without case).
    void proposalAvoidsTakenNames()
    {
        // Both present names differ from the proposal only in the case of Latin letters.
        const QStringList present{QStringLiteral("hymn - 2024.mp3"), QStringLiteral("HYMN - 2024 (2).MP3")};
        const auto taken = [&present](const QString& candidate) {
            return std::any_of(present.begin(), present.end(),
                               [&candidate](const QString& name) { return SameFileName(name, candidate); });
        };
        // "Hymn - 2024.mp3" matches "hymn - 2024.mp3", and "(2)" matches the upper-case ".MP3"
        // name, so the first free candidate is "(3)".
        QCOMPARE(StorableMusicName(QStringLiteral("Hymn — 2024.mp3"), taken), QStringLiteral("Hymn - 2024 (3).mp3"));
    }
};

QTEST_GUILESS_MAIN(TestMusicName)
#include "tst_music_name.moc"
