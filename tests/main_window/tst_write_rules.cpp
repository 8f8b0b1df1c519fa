// What a save writes never depends on which pages the user happened to open:
// every save command, with the settings and music pages never shown, shown,
// or shown and left again, writes the same bytes, those of the card's write
// rules, on a card whose files need them.

#include "MainWindowTestSupport.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestCard;
using namespace Kv3Binary;

namespace {

// How the user met the settings and music pages before saving.
enum class TPagesMet { Never, Shown, ShownAndLeft };

// The save commands a user reaches from the window.
enum class TSaveCommand { SaveAllButton, SaveAllKey, SaveSettingsButton, SaveMusicListItem };

// A settings file the write rules change: volume 200 (shown as 9), amplifier
// relay 9 (shown as relay 5), five relays at offset 21 but not in their copy
// at 680, a queue of 7 zones (shown as 4) whose order names zone 7, flags
// of other values than 1 (a check box, a relay's mode and zone).
TBytes SettingsNeedingRules(bool externalRelays)
{
    TBytes image = NewSettingsImage();
    PutU8(image, SettingsOffset::SoundVolume, 200);
    PutU8(image, SettingsOffset::AmpRelay, 9);
    PutU8(image, SettingsOffset::ExternalRelays, externalRelays ? 1 : 0);
    PutU8(image, SettingsOffset::ExternalRelaysCopy, externalRelays ? 0 : 1);
    PutU8(image, SettingsOffset::MzCount, 7);
    PutU8(image, SettingsOffset::MzOrderTable + 4 * 3 + 1, 6);
    PutU8(image, SettingsOffset::InnerMuted, 5);
    PutU8(image, SettingsOffset::MzRelayBySchedule + 2, 7);
    PutU8(image, SettingsOffset::MzRelayZoneMap + 4 * 1 + 3, 0x80);
    RestampSettingsImage(image);
    return BuildSettingsFile(image, TKv3FirmwareFormat::ffSeptember2026);
}

// The same file as the rules write it, stamped with written's save time.
TBytes SettingsAsRulesWriteThem(TBytes file, const TBytes& written, bool externalRelays)
{
    PutU8(file, SettingsOffset::SoundVolume, 9);
    PutU8(file, SettingsOffset::AmpRelay, 4);
    PutU8(file, SettingsOffset::ExternalRelaysCopy, externalRelays ? 1 : 0);
    PutU8(file, SettingsOffset::MzCount, 4);
    PutU8(file, SettingsOffset::MzOrderTable + 4 * 3 + 1, 3);
    PutU8(file, SettingsOffset::InnerMuted, 1);
    // A new image's 0 lies below these two ranges.
    PutU8(file, SettingsOffset::EncoderDivider, 1);
    PutU32(file, SettingsOffset::ExtClockPort, 32);
    PutU8(file, SettingsOffset::MzRelayBySchedule + 2, 1);
    PutU8(file, SettingsOffset::MzRelayZoneMap + 4 * 1 + 3, 1);
    std::copy_n(written.begin(), 8, file.begin());
    // The 9860-byte layout's check sum stands at its end.
    StampCrc(file, SettingsV5Size - 4);
    return file;
}

QByteArray Bytes(const TBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

void ShowTab(TMainForm& form, const QString& caption)
{
    auto* pages = Child<QTabWidget>(form, QStringLiteral("Pages"));
    for (int index = 0; index < pages->count(); ++index)
        if (pages->tabText(index).remove(QLatin1Char('&')) == caption) {
            pages->setCurrentIndex(index);
            return;
        }
    qFatal("no page \"%s\"", qPrintable(caption));
}

} // namespace

class TestWriteRules : public QObject
{
    Q_OBJECT

private slots:
    void savesWriteTheRulesWhateverPageWasOpened_data();
    void savesWriteTheRulesWhateverPageWasOpened();
};

void TestWriteRules::savesWriteTheRulesWhateverPageWasOpened_data()
{
    QTest::addColumn<TSaveCommand>("command");
    QTest::addColumn<TPagesMet>("pages");
    QTest::addColumn<bool>("externalRelays");
    const struct
    {
        const char* Name;
        TSaveCommand Command;
        std::vector<TPagesMet> Pages;
    } commands[] = {
        {"Сохранить всё (button)", TSaveCommand::SaveAllButton,
         {TPagesMet::Never, TPagesMet::Shown, TPagesMet::ShownAndLeft}},
        {"Сохранить всё (Ctrl+S)", TSaveCommand::SaveAllKey, {TPagesMet::Never, TPagesMet::ShownAndLeft}},
        // The button is on the page: the user sees the page to press it.
        {"Сохранить настройки", TSaveCommand::SaveSettingsButton, {TPagesMet::Shown}},
        {"Сохранить список музыки", TSaveCommand::SaveMusicListItem,
         {TPagesMet::Never, TPagesMet::Shown, TPagesMet::ShownAndLeft}},
    };
    const char* met[] = {"pages never shown", "pages shown", "pages shown and left"};
    for (const auto& command : commands)
        for (TPagesMet pages : command.Pages)
            for (bool externalRelays : {true, false})
                QTest::addRow("%s, %s, %s", command.Name, met[int(pages)],
                              externalRelays ? "five relays" : "relays 2-5 hidden")
                    << command.Command << pages << externalRelays;
}

void TestWriteRules::savesWriteTheRulesWhateverPageWasOpened()
{
    QFETCH(TSaveCommand, command);
    QFETCH(TPagesMet, pages);
    QFETCH(bool, externalRelays);

    QTemporaryDir root;
    const QString settingsPath = root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    const QString musicPath = root.filePath(QStringLiteral("MUSIC.TXT"));
    const QString dayPath = root.filePath(QStringLiteral("KV_SCHED/DAY2.BIN"));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("KV_SETNG"))));
    const TBytes settings = SettingsNeedingRules(externalRelays);
    QVERIFY(WriteFileBytes(settingsPath, settings).InPlace());
    // Media 5 is a code the list cannot hold: shown as "нет", written as 0.
    WriteRaw(musicPath, "5\tbell.mp3\r\n2\tgong.mp3\r\n");
    // Relays 2 .. 5 switched in a day: kept whether they are shown or not.
    TScheduleJob start = Job(8, 30);
    for (int relay = 0; relay < RelaysPerJob; ++relay)
        start.Relays[relay] = {2, 0};  // on
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 2, DayImage({Lesson(start, Job(9, 15))}));
    const TBytes day = ReadFileBytes(dayPath);

    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    QVERIFY2(form->StatusText().startsWith(QStringLiteral("Загружено из ") + root.path()),
             qPrintable(form->StatusText()));
    if (pages != TPagesMet::Never) {
        ShowTab(*form, QStringLiteral("Настройки"));
        ShowTab(*form, QStringLiteral("Музыка"));
    }
    if (pages == TPagesMet::ShownAndLeft)
        ShowTab(*form, QStringLiteral("Расписание"));
    else if (command == TSaveCommand::SaveSettingsButton)
        ShowTab(*form, QStringLiteral("Настройки"));

    switch (command) {
    case TSaveCommand::SaveAllButton:
        Button(*form, QStringLiteral("Сохранить всё"))->click();
        break;
    case TSaveCommand::SaveAllKey:
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        break;
    case TSaveCommand::SaveSettingsButton:
        Child<QPushButton>(*form, QStringLiteral("SaveSettingsButton"))->click();
        break;
    case TSaveCommand::SaveMusicListItem:
        MenuItem(*form, QStringLiteral("Сохранить список музыки"))->trigger();
        break;
    }
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));

    const bool settingsSaved = command != TSaveCommand::SaveMusicListItem;
    const bool musicSaved = command != TSaveCommand::SaveSettingsButton;
    const TBytes written = ReadFileBytes(settingsPath);
    if (settingsSaved) {
        QCOMPARE(written.size(), settings.size());
        QCOMPARE(Bytes(written), Bytes(SettingsAsRulesWriteThem(settings, written, externalRelays)));
    } else {
        QCOMPARE(Bytes(written), Bytes(settings));
    }
    QFile music(musicPath);
    QVERIFY(music.open(QIODevice::ReadOnly));
    QCOMPARE(music.readAll(), musicSaved ? QByteArray("0\tbell.mp3\r\n2\tgong.mp3\r\n")
                                         : QByteArray("5\tbell.mp3\r\n2\tgong.mp3\r\n"));
    QCOMPARE(Bytes(ReadFileBytes(dayPath)), Bytes(day));
    // The window shows what was written.
    ShowTab(*form, QStringLiteral("Настройки"));
    QCOMPARE(SettingsCheck(*form, QStringLiteral("Внешние реле включены"))->isChecked(), externalRelays);
    QCOMPARE(ShownRelayColumns(*form), externalRelays ? RelaysPerJob : 1);
}

QTEST_MAIN(TestWriteRules)
#include "tst_write_rules.moc"
