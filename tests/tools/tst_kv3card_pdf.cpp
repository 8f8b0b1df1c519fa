// kv3card pdf on the demo card: the PDF's text, as pdftotext extracts it,
// holds the days, the times and the music names of the card's zones, and
// the footer; the command needs no display. A PDF that cannot be written
// leaves the file that was there.

#include "CardFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CardFixture;

namespace {

// The text of every page, in reading order; each page ends with a form feed.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A word of a page and where it stands, in points from the page's top left.
struct TPdfWord
{
    QRectF Box;
    QString Text;
};

// The words of every page, as pdftotext -bbox finds them.
QList<QList<TPdfWord>> PdfWords(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QList<QList<TPdfWord>> pages;
    static const QRegularExpression page(QStringLiteral("<page "));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    const QStringList texts = QString::fromUtf8(process.readAllStandardOutput()).split(page);
    for (qsizetype k = 1; k < texts.size(); ++k) {
        QList<TPdfWord>& words = pages.emplace_back();
        for (const QRegularExpressionMatch& match : word.globalMatch(texts[k]))
            words.push_back({QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                                    QPointF(match.captured(3).toDouble(), match.captured(4).toDouble())),
                             match.captured(5)});
    }
    return pages;
}

// The first word of a page holding text, or an empty box.
QRectF WordBox(const QList<TPdfWord>& words, const QString& text)
{
    for (const TPdfWord& word : words)
        if (word.Text.contains(text))
            return word.Box;
    return {};
}

} // namespace

class TestKv3CardPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void weekOfTheDemoCard();
    void chosenDayPortrait();
    void pagesFillTheSheetAlike_data();
    void pagesFillTheSheetAlike();
    void refusals_data();
    void refusals();
    void fullDiskKeepsTheOldFile();
    void plantedLinkInStickyFolderIsRefused();

private:
    QTemporaryDir Work;
};

void TestKv3CardPdf::initTestCase()
{
    QVERIFY(Work.isValid());
    QVERIFY2(QFileInfo(DEMO_CARD_PATH "/KV_SCHED/DAY0.BIN").isFile(), "the demo card is built beside the tests");
}

void TestKv3CardPdf::weekOfTheDemoCard()
{
    const QString pdf = Work.filePath(QStringLiteral("week.pdf"));
    // A copy of the card named as a user types it, relative to the folder
    // the command runs in.
    const QString card = Work.filePath(QStringLiteral("card0"));
    QVERIFY(QDir().mkpath(card));
    QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-R"), DEMO_CARD_PATH "/.", card}), 0);
    // Without a display, and with a platform named that would need one;
    // without the runtime folder a login session gives, which Qt warns
    // about where no one asked it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Work.path());
    process.start(KV3CARD_PATH, {QStringLiteral("pdf"), QStringLiteral("card0"), pdf});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), pdf + QStringLiteral(": 2 page(s)\n"));
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());

    const QString text = PdfText(pdf);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // Zones 1 and 2 have rows on the demo card, zones 3 and 4 none.
    QCOMPARE(pages.size(), 2);
    QVERIFY2(pages[0].contains(QStringLiteral("Расписание звонков — зона 1")), qPrintable(pages[0]));
    QVERIFY2(pages[1].contains(QStringLiteral("Расписание звонков — зона 2")), qPrintable(pages[1]));
    for (const char* day : {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота", "Воскресенье",
                               "Предпраздничный"})
        QVERIFY2(pages[0].contains(QString::fromUtf8(day)), day);
    // Monday's first lesson and Saturday's last event in zone 1, the day
    // before a holiday's short lessons, zone 2's own times.
    for (const char* time : {"1. 08:00–08:45", "7. 13:55–14:40", "15:00", "07:40", "5. 10:40–11:10", "12:00"})
        QVERIFY2(pages[0].contains(QString::fromUtf8(time)), time);
    for (const char* time : {"1. 08:30–09:10", "4. 11:20–12:00", "12:10", "3. 09:20–09:50"})
        QVERIFY2(pages[1].contains(QString::fromUtf8(time)), time);
    for (const QString& page : pages) {
        for (const char* music : {"zvonok-na-urok.mp3", "перемена.wav"})
            QVERIFY2(page.contains(QString::fromUtf8(music)), music);
        QVERIFY(page.contains(QStringLiteral("Прошивка: FW09.09.2026")));
        QVERIFY(page.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
        // The folder wherever the sheet is read, not as typed.
        QVERIFY2(page.contains(QStringLiteral("Папка карты: ") + QDir(card).canonicalPath()), qPrintable(page));
    }
    QVERIFY(pages[0].contains(QStringLiteral("utro.mp3")));
    QVERIFY(pages[0].contains(QStringLiteral("Страница 1 из 2")));
    QVERIFY(pages[1].contains(QStringLiteral("Страница 2 из 2")));
}

void TestKv3CardPdf::chosenDayPortrait()
{
    // Sunday rings in no zone: one page says so.
    const QString sunday = Work.filePath(QStringLiteral("sunday.pdf"));
    QCOMPARE(RunKv3Card({QStringLiteral("pdf"), DEMO_CARD_PATH, sunday, QStringLiteral("--day"), QStringLiteral("6")})
                 .ExitCode,
             0);
    QVERIFY(PdfText(sunday).contains(QStringLiteral("В расписании нет ни одной строки")));

    const QString saturday = Work.filePath(QStringLiteral("saturday.pdf"));
    const TRun run = RunKv3Card(
        {QStringLiteral("pdf"), QStringLiteral("--portrait"), QStringLiteral("--day"), QStringLiteral("5"),
         DEMO_CARD_PATH, saturday});
    QCOMPARE(run.ExitCode, 0);
    const QString text = PdfText(saturday);
    QCOMPARE(text.count(QLatin1Char('\f')), 1);
    QVERIFY2(text.contains(QStringLiteral("Расписание звонков — Суббота, зона 1")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("4. 11:00–11:45")));
    QVERIFY(!text.contains(QStringLiteral("Понедельник")));
    // A4 portrait: 595 x 842 points.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {saturday});
    QVERIFY(info.waitForFinished(60000));
    QVERIFY2(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Page size: +595(\\.[0-9]+)? x 84[12]")),
             "portrait A4");
}

void TestKv3CardPdf::pagesFillTheSheetAlike_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("landscape week") << QStringList{};
    QTest::newRow("portrait week") << QStringList{QStringLiteral("--portrait")};
    // Zone 1 rings on Monday all morning, zone 2 a few times: the short
    // zone is not blown up beside the long one.
    QTest::newRow("portrait Monday") << QStringList{QStringLiteral("--portrait"), QStringLiteral("--day"),
                                                    QStringLiteral("0")};
}

void TestKv3CardPdf::pagesFillTheSheetAlike()
{
    QFETCH(QStringList, options);
    const QString pdf = Work.filePath(QStringLiteral("fill.pdf"));
    QCOMPARE(RunKv3Card(QStringList{QStringLiteral("pdf"), DEMO_CARD_PATH, pdf} + options).ExitCode, 0);
    const QList<QList<TPdfWord>> pages = PdfWords(pdf);
    QCOMPARE(pages.size(), 2);
    qreal filled = 0;
    QList<qreal> titles;
    for (const QList<TPdfWord>& words : pages) {
        const QRectF footer = WordBox(words, QStringLiteral("Папка"));
        QVERIFY(!footer.isEmpty());
        qreal bottom = 0;
        qreal right = 0;
        for (const TPdfWord& word : words)
            if (word.Box.bottom() < footer.top()) {
                bottom = std::max(bottom, word.Box.bottom());
                right = std::max(right, word.Box.right());
            }
        // The sheet's body ends where the footer begins; its width is the
        // footer line's, margin to margin.
        filled = std::max({filled, bottom / footer.top(), right / (footer.right() + footer.left())});
        titles << WordBox(words, QStringLiteral("Расписание")).height();
        // Music names stay readable: at least 7 pt (a word's box is about
        // 1.16 times the size of DejaVu Sans).
        const QRectF music = WordBox(words, QStringLiteral("zvonok-na-urok.mp3"));
        QVERIFY2(music.height() >= 7 * 1.16, qPrintable(QString::number(music.height())));
    }
    // The fullest sheet is filled one way or the other, and every sheet's
    // title is as large as the others'.
    QVERIFY2(filled > 0.85, qPrintable(QString::number(filled)));
    QVERIFY2(std::abs(titles[0] - titles[1]) < 0.1, qPrintable(QStringLiteral("%1 %2").arg(titles[0]).arg(titles[1])));
}

void TestKv3CardPdf::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::newRow("no such card") << QStringList{QStringLiteral("/nonexistent/card"), QStringLiteral("OUT")} << 1
                                  << QStringLiteral("/nonexistent/card: Корневая папка не существует");
    QTest::newRow("unwritable output") << QStringList{DEMO_CARD_PATH, QStringLiteral("/nonexistent/x.pdf")} << 1
                                       << QStringLiteral("/nonexistent/x.pdf: Не удалось записать файл /nonexistent/x.pdf: ");
    // Opening a FIFO would wait for a reader; it is refused by its type.
    const QString fifo = Work.filePath(QStringLiteral("fifo.pdf"));
    QFile::remove(fifo);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("FIFO output") << QStringList{DEMO_CARD_PATH, fifo} << 1
                                 << QStringLiteral("это не обычный файл (папка, канал или устройство)");
    QTest::newRow("bad day") << QStringList{DEMO_CARD_PATH, QStringLiteral("OUT"), QStringLiteral("--day"),
                                            QStringLiteral("8")}
                             << 2 << QStringLiteral("--day takes a day number");
    QTest::newRow("one file only") << QStringList{DEMO_CARD_PATH} << 2 << QStringLiteral("expected a card folder");
}

void TestKv3CardPdf::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    for (QString& argument : arguments)
        if (argument == QStringLiteral("OUT"))
            argument = Work.filePath(QStringLiteral("refused.pdf"));
    const TRun run = RunKv3Card(QStringList{QStringLiteral("pdf")} + arguments);
    QCOMPARE(run.ExitCode, exitCode);
    QVERIFY2(run.Err.contains(error), qPrintable(run.Err));
    QVERIFY(!QFileInfo::exists(Work.filePath(QStringLiteral("refused.pdf"))));
}

void TestKv3CardPdf::fullDiskKeepsTheOldFile()
{
    // 16 KiB: the demo card's PDF is about 28 KiB.
    const QString folder = Work.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16k", "tmpfs", folder}) != 0)
        QSKIP("mounting a small tmpfs needs root");
    const QString out = folder + QStringLiteral("/week.pdf");
    WriteText(out, "the schedule printed last week");
    const TRun run = RunKv3Card({QStringLiteral("pdf"), DEMO_CARD_PATH, out});
    const QByteArray kept = ReadAll(out);
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(QProcess::execute(QStringLiteral("umount"), {folder}), 0);
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.contains(out + QStringLiteral(": Не удалось записать файл ") + out + QStringLiteral(": ")),
             qPrintable(run.Err));
    QCOMPARE(kept, QByteArray("the schedule printed last week"));
    QCOMPARE(left, QStringList{QStringLiteral("week.pdf")});
}

// In a shared sticky folder another user made schedule.pdf a link to a
// private file of ours: the PDF is refused and our file stays, as the
// kernel would refuse to open the link. Needs root to let the link belong to
// another user.
void TestKv3CardPdf::plantedLinkInStickyFolderIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("a link of another user needs root");
    const struct passwd* other = ::getpwnam("nobody");
    QVERIFY(other);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("private")) && QDir(dir.path()).mkpath(QStringLiteral("shared")));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("private"))).constData(), 0700) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("shared"))).constData(), 01777) == 0);
    const QString ours = dir.filePath(QStringLiteral("private/notes.txt"));
    WriteText(ours, "private notes");
    QVERIFY(::chmod(QFile::encodeName(ours).constData(), 0600) == 0);
    const QString planted = dir.filePath(QStringLiteral("shared/schedule.pdf"));
    QVERIFY(QFile::link(ours, planted));
    QVERIFY(::lchown(QFile::encodeName(planted).constData(), other->pw_uid, other->pw_gid) == 0);

    const TRun run = RunKv3Card({QStringLiteral("pdf"), DEMO_CARD_PATH, planted});
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.contains(QStringLiteral("это ссылка другого пользователя в общей папке (с битом sticky)")),
             qPrintable(run.Err));
    QCOMPARE(ReadAll(ours), QByteArray("private notes"));
    QVERIFY(QFileInfo(planted).isSymLink());
    QCOMPARE(QDir(dir.filePath(QStringLiteral("shared"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("schedule.pdf")});

    // Our own link there is followed, as the kernel follows it.
    QVERIFY(::lchown(QFile::encodeName(planted).constData(), ::geteuid(), ::getegid()) == 0);
    QCOMPARE(RunKv3Card({QStringLiteral("pdf"), DEMO_CARD_PATH, planted}).ExitCode, 0);
    QVERIFY(ReadAll(ours).startsWith("%PDF"));
}

QTEST_GUILESS_MAIN(TestKv3CardPdf)
#include "tst_kv3card_pdf.moc"
