// The card check's schedule rules on small cards: one zone of one day per
// case, checked both as the files lie and as a loaded card holds them, which
// must agree; and the card as held, edits not yet saved included.

#include "CardFolder.h"
#include "TestCards.h"

#include "audio_engine/AudioLengthEstimate.h"
#include "card/CardCheck.h"
#include "card/Kv3Card.h"
#include "tests/SilentAudio.h"

#include <QTemporaryDir>

using namespace CardFolder;
using namespace TestCard;

Q_DECLARE_METATYPE(TScheduleItems)

namespace {

constexpr int CheckedDay = 1;

// A card whose day 1 holds rows in zone 2; KV_MUSIC has a playable
// bell.mp3 and a broken.mp3 that is no MP3; MUSIC.TXT lists both and a
// file of the controller's Flash memory.
void MakeCard(const QString& root, const TScheduleItems& rows, const QByteArray& musicList)
{
    TBytes image = Kv3Binary::NewDayImage();
    Kv3Binary::EncodeZone(image, 1, rows);
    WriteBytes(root + QStringLiteral("/KV_SCHED/DAY%1.BIN").arg(CheckedDay), Kv3Binary::BuildDayFile(image));
    WriteBytes(root + QStringLiteral("/KV_MUSIC/bell.mp3"), SilentAudio::Mp3());
    WriteBytes(root + QStringLiteral("/KV_MUSIC/broken.mp3"), QByteArray("tone"));
    WriteBytes(root + QStringLiteral("/MUSIC.TXT"), musicList);
}

// "E day/zone/row line" (W for a warning): everything a finding says.
QStringList Described(const TCardFindings& findings, const QString& root)
{
    QStringList lines;
    for (const TCardFinding& finding : findings)
        lines << QStringLiteral("%1 %2/%3/%4 %5")
                     .arg(finding.Severity == TFindingSeverity::Error ? 'E' : 'W')
                     .arg(finding.Day)
                     .arg(finding.Zone)
                     .arg(finding.Row)
                     .arg(CardCheck::FindingLine(finding, root));
    return lines;
}

const QByteArray CleanList = "1\tbell.mp3\r\n1\tbroken.mp3\r\n2\tflash.mp3\r\n";

} // namespace

class TestCardCheck : public QObject
{
    Q_OBJECT

private slots:
    void findsScheduleFaults_data();
    void findsScheduleFaults();
    void checksTheCardAsHeld();
    void listsAZoneTheCardCannotStore();
};

void TestCardCheck::findsScheduleFaults_data()
{
    QTest::addColumn<TScheduleItems>("rows");
    QTest::addColumn<QByteArray>("musicList");
    QTest::addColumn<QStringList>("findings");

    const QString day = QStringLiteral("KV_SCHED/DAY1.BIN: ");
    QTest::newRow("clean day")
        << TScheduleItems{Event(Job(7, 55, "bell.mp3", 1)), Lesson(Job(8, 0, "bell.mp3", 1), Job(8, 45)),
                          Lesson(Job(8, 55), Job(9, 40, "flash.mp3", 2)), Event(Job(12, 0, {}, 3))}
        << CleanList << QStringList();
    QTest::newRow("lesson ending before it starts")
        << TScheduleItems{Lesson(Job(9, 0), Job(8, 15))} << CleanList
        << QStringList{"E 1/1/1 " + day + "Урок заканчивается раньше, чем начинается, или в ту же минуту: 09:00–08:15 (зона 2, строка 1)"};
    QTest::newRow("lesson ending as it starts")
        << TScheduleItems{Event(Job(8, 0)), Lesson(Job(10, 0), Job(10, 0))} << CleanList
        << QStringList{"E 1/1/2 " + day + "Урок заканчивается раньше, чем начинается, или в ту же минуту: 10:00–10:00 (зона 2, строка 2)"};
    // Seconds the grid does not show: both bells ring in one minute.
    TScheduleJob halfMinuteOn = Job(10, 0);
    halfMinuteOn.Second = 30;
    QTest::newRow("lesson ending seconds after it starts")
        << TScheduleItems{Lesson(Job(10, 0), halfMinuteOn)} << CleanList
        << QStringList{"E 1/1/1 " + day + "Урок заканчивается раньше, чем начинается, или в ту же минуту: 10:00–10:00 (зона 2, строка 1)"};
    QTest::newRow("overlapping lessons")
        << TScheduleItems{Lesson(Job(8, 0), Job(8, 45)), Lesson(Job(8, 30), Job(9, 15))} << CleanList
        << QStringList{"W 1/1/2 " + day + "Уроки пересекаются: 08:00–08:45 и 08:30–09:15 (зона 2, строки 1 и 2)"};
    QTest::newRow("lessons back to back at one minute")
        << TScheduleItems{Lesson(Job(8, 0), Job(8, 45)), Lesson(Job(8, 45), Job(9, 30))} << CleanList
        << QStringList{"E 1/1/1 " + day + "Два события в одно время: 08:45 (зона 2, строки 1, 2)"};
    QTest::newRow("two events at one minute")
        << TScheduleItems{Event(Job(8, 0)), Event(Job(12, 5, "bell.mp3", 1)), Event(Job(12, 5))} << CleanList
        << QStringList{"E 1/1/2 " + day + "Два события в одно время: 12:05 (зона 2, строки 2, 3)"};
    QTest::newRow("time at the end of the day")
        << TScheduleItems{Lesson(Job(23, 14), Job(23, 59))} << CleanList
        << QStringList{"W 1/1/1 " + day + "Время 23:59, вероятно, урезано до конца суток (зона 2, строка 1)"};
    QTest::newRow("music missing from KV_MUSIC")
        << TScheduleItems{Event(Job(8, 0)), Lesson(Job(9, 0), Job(9, 45, "gong.mp3", 1))} << CleanList
        << QStringList{"E 1/1/2 " + day + "Музыка отсутствует в KV_MUSIC: gong.mp3 (зона 2, строка 2)"};
    QTest::newRow("music that does not play")
        << TScheduleItems{Event(Job(8, 0, "broken.mp3", 1)), Event(Job(9, 0, "BROKEN.MP3", 1))} << CleanList
        << QStringList{
               "E 1/1/1 " + day + "Музыку не воспроизвести (файл повреждён или не MP3/WAV): broken.mp3 (зона 2, строка 1)",
               "E 1/1/2 " + day + "Музыку не воспроизвести (файл повреждён или не MP3/WAV): BROKEN.MP3 (зона 2, строка 2)"};
    QTest::newRow("listed file missing")
        << TScheduleItems{Event(Job(8, 0, "bell.mp3", 1))} << QByteArray("1\tbell.mp3\r\n1\tgong.mp3\r\n")
        << QStringList{"W -1/-1/2 MUSIC.TXT: Файла из списка нет в KV_MUSIC: gong.mp3 (строка 2)"};
}

void TestCardCheck::findsScheduleFaults()
{
    QFETCH(TScheduleItems, rows);
    QFETCH(QByteArray, musicList);
    QFETCH(QStringList, findings);
    QTemporaryDir root;
    MakeCard(root.path(), rows, musicList);

    QCOMPARE(Described(CardCheck::CheckFolder(root.path(), HasAudioHeaders), root.path()), findings);
    TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root.path());
    QCOMPARE(Described(CardCheck::CheckCard(card, HasAudioHeaders), root.path()), findings);
}

void TestCardCheck::checksTheCardAsHeld()
{
    QTemporaryDir root;
    MakeCard(root.path(), {Event(Job(8, 0, "bell.mp3", 1))}, CleanList);
    TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root.path());
    QCOMPARE(CardCheck::CheckCard(card, HasAudioHeaders), TCardFindings());

    // Stored but not saved: the card holds it, the files do not.
    card.StoreZone(4, 0, {Lesson(Job(10, 0, "gong.mp3", 1), Job(9, 0))});
    card.SetMusicEntries({{1, QStringLiteral("bell.mp3")}, {1, QStringLiteral("lost.wav")}});
    QCOMPARE(Described(CardCheck::CheckCard(card, HasAudioHeaders), root.path()),
             QStringList({"E 4/0/1 KV_SCHED/DAY4.BIN: Музыка отсутствует в KV_MUSIC: gong.mp3 (зона 1, строка 1)",
                          "E 4/0/1 KV_SCHED/DAY4.BIN: Урок заканчивается раньше, чем начинается, или в ту же минуту: 10:00–09:00 "
                          "(зона 1, строка 1)",
                          "W -1/-1/2 MUSIC.TXT: Файла из списка нет в KV_MUSIC: lost.wav (строка 2)"}));
    QCOMPARE(CardCheck::ErrorCount(CardCheck::CheckCard(card, HasAudioHeaders)), 2);
    QCOMPARE(CardCheck::CheckFolder(root.path(), HasAudioHeaders), TCardFindings());
}

void TestCardCheck::listsAZoneTheCardCannotStore()
{
    QTemporaryDir root;
    MakeCard(root.path(), {Event(Job(8, 0, "bell.mp3"))}, CleanList);
    TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root.path());
    // Fifty lessons of five minutes: a hundred events, one more than a
    // zone holds. The card refuses them and keeps the zone it had.
    TScheduleItems rows;
    for (int k = 0; k < 50; ++k)
        rows.push_back(Lesson(Job(8 + k / 6, k % 6 * 10), Job(8 + k / 6, k % 6 * 10 + 5)));
    rows[3].EndJob = rows[3].StartJob;
    const QString refusal = MessageOf([&] { card.StoreZone(CheckedDay, 1, rows); });
    QCOMPARE(refusal, QStringLiteral("Too many jobs in schedule zone"));

    const TCardFindings findings =
        CardCheck::CheckCard(card, HasAudioHeaders, TShownZone{CheckedDay, 1, rows, {}, refusal});
    // The refusal by its day and zone, and the rows the grid holds checked
    // in place of the stored one.
    QCOMPARE(Described(findings, root.path()),
             QStringList({"E 1/1/0 KV_SCHED/DAY1.BIN: Зону не записать на карту: Too many jobs in schedule zone (зона 2)",
                          "E 1/1/4 KV_SCHED/DAY1.BIN: Урок заканчивается раньше, чем начинается, или в ту же минуту: "
                          "08:30–08:30 (зона 2, строка 4)"}));
    // The editor names the day as its schedule page does.
    QCOMPARE(CardCheck::ShownFindingLine(findings[0], root.path()),
             QStringLiteral("DAY1 Вторник: Зону не записать на карту: Too many jobs in schedule zone (зона 2)"));
    const TCardFinding music{.Text = QStringLiteral("x"), .File = root.filePath(QStringLiteral("MUSIC.TXT"))};
    QCOMPARE(CardCheck::ShownFindingLine(music, root.path()), QStringLiteral("MUSIC.TXT: x"));
}

QTEST_GUILESS_MAIN(TestCardCheck)
#include "tst_card_check.moc"
