#include "ScheduleDocument.h"

#include "card/Kv3Card.h"
#include "device_files/BinaryPrimitives.h"
#include "device_files/DaySchedule.h"
#include "device_files/ValueText.h"
#include "platform/Exception.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <array>

namespace {

using TWeek = std::array<TScheduleItems, CardLayout::DayCount>;

// How far a page's text may shrink for a long zone, and grow for a short
// one (the sizes of the style below are scale 1).
constexpr qreal MinScale = 0.2;
constexpr qreal MaxScale = 2.0;

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The music of a job as the page shows it; nothing for a silent one.
QString MusicLine(const TScheduleJob& job)
{
    const QString music = Kv3Binary::MusicDisplayText(job);
    return music.isEmpty() ? QString() : QStringLiteral("<div class=music>♪ %1</div>").arg(Escaped(music));
}

// One day's column: lessons numbered in time order with start–end, events
// with their time, each with its music below.
QString DayCell(const TScheduleItems& items)
{
    TScheduleItems sorted = items;
    Kv3Binary::SortItemsByStart(sorted);
    QString cell;
    int lesson = 0;
    for (const TScheduleItem& item : sorted) {
        if (item.IsLesson) {
            cell += QStringLiteral("<div class=lesson><b>%1.</b> %2–%3</div>")
                        .arg(++lesson)
                        .arg(Kv3Binary::TimeToText(item.StartJob), Kv3Binary::TimeToText(item.EndJob));
            cell += MusicLine(item.StartJob);
            if (!Kv3Binary::MusicDisplayText(item.EndJob).isEmpty())
                cell += QStringLiteral("<div class=music>♪ конец: %1</div>")
                            .arg(Escaped(Kv3Binary::MusicDisplayText(item.EndJob)));
        } else {
            cell += QStringLiteral("<div class=event>• %1 событие</div>").arg(Kv3Binary::TimeToText(item.StartJob));
            cell += MusicLine(item.StartJob);
        }
    }
    return cell;
}

const QString PageStyle = QStringLiteral(
    "<style>"
    "h1 { font-size: 18pt; margin-top: 0; margin-bottom: 4pt; white-space: nowrap; }"
    "th { font-size: 11pt; background-color: #e0e0e0; }"
    "td { vertical-align: top; }"
    ".lesson { font-size: 12pt; margin-top: 3pt; white-space: nowrap; }"
    ".event { font-size: 11pt; margin-top: 3pt; white-space: nowrap; }"
    ".music { font-size: 8pt; color: #303030; }"
    ".note { font-size: 11pt; margin-bottom: 4pt; }"
    "</style>");

// The days of the zone in bands of `columns` days side by side (a portrait
// sheet fits the week in two bands); the days without rows are named below
// the title instead, leaving their room to the others.
QString ZonePage(const TWeek& week, const std::vector<int>& days, const QStringList& silent, int zone, bool oneDay,
                 int columns)
{
    QString title = QStringLiteral("Расписание звонков — зона %1").arg(zone + 1);
    if (oneDay)
        title = QStringLiteral("Расписание звонков — %1, зона %2")
                    .arg(CardLayout::DayName(days.empty() ? 0 : days.front()))
                    .arg(zone + 1);
    QString html = PageStyle + QStringLiteral("<h1>%1</h1>").arg(Escaped(title));
    if (!silent.isEmpty())
        html += QStringLiteral("<p class=note>Без звонков: %1</p>").arg(Escaped(silent.join(QStringLiteral(", "))));
    html += QStringLiteral("<table width=100% border=1 cellspacing=0 cellpadding=3>");
    const QString width = QString::number(100.0 / double(columns), 'f', 3);
    for (std::size_t first = 0; first < days.size(); first += std::size_t(columns)) {
        const std::size_t last = std::min(days.size(), first + std::size_t(columns));
        html += QStringLiteral("<tr>");
        for (std::size_t k = first; k < last; ++k)
            html += QStringLiteral("<th width=%1%>%2</th>").arg(width).arg(Escaped(CardLayout::DayName(days[k])));
        html += QStringLiteral("</tr><tr>");
        for (std::size_t k = first; k < last; ++k)
            html += QStringLiteral("<td width=%1%>%2</td>").arg(width).arg(DayCell(week[days[k]]));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Every way to lay out one zone's page: the days in one band, in two, ...,
// one under another. The printout takes whichever fits its sheet largest.
QStringList ZonePageLayouts(const TWeek& week, const std::vector<int>& shownDays, int zone, bool oneDay)
{
    std::vector<int> days;
    QStringList silent;
    for (int day : shownDays)
        if (week[day].empty())
            silent << CardLayout::DayName(day);
        else
            days.push_back(day);
    QStringList layouts;
    for (int columns = int(days.size()); columns >= 1; --columns)
        layouts << ZonePage(week, days, silent, zone, oneDay, columns);
    return layouts;
}

// A page's body laid out for the device, in the default font.
void PrepareBody(QTextDocument& body, QPagedPaintDevice& device, const QString& html)
{
    body.documentLayout()->setPaintDevice(&device);
    body.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    // A time never breaks, a music name only where words do: what cannot
    // be broken makes the page's scale smaller instead.
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WordWrap);
    body.setDefaultTextOption(wrapping);
    body.setHtml(html);
}

// The largest scale at which the body (as wide as the area at that scale)
// fits the area both ways, found by halving the range.
qreal FittingScale(QTextDocument& body, const QSizeF& area)
{
    qreal fits = MinScale, fails = MaxScale;
    for (int step = 0; step < 12; ++step) {
        const qreal middle = (fits + fails) / 2;
        body.setTextWidth(area.width() / middle);
        // The ideal width comes rounded to whole pixels.
        const bool fitting =
            body.size().height() * middle <= area.height() && body.idealWidth() <= area.width() / middle + 1;
        (fitting ? fits : fails) = middle;
    }
    return fits;
}

} // namespace

TScheduleDocument::TScheduleDocument(const TKv3Card& card, int day, const QDate& printed)
{
    // The folder as a path that names it wherever the sheet is read, not as
    // it was typed on a command line.
    Footer = QStringLiteral("Папка карты: %1    Прошивка: %2    Напечатано: %3")
                 .arg(QDir::cleanPath(QFileInfo(card.RootDir()).absoluteFilePath()), Kv3Binary::FirmwareCaption(card.TargetFirmware()),
                      printed.toString(QStringLiteral("dd.MM.yyyy")));
    for (int zone = 0; zone < Kv3Binary::ZoneCount; ++zone) {
        TWeek week;
        for (int d = 0; d < CardLayout::DayCount; ++d)
            week[d] = Kv3Binary::DecodeZone(card.Schedule(d), zone);
        std::vector<int> days;
        if (day == AllDays) {
            for (int d = 0; d < 7; ++d)
                days.push_back(d);
            // The day before a holiday joins the week where it rings at all.
            if (!week[7].empty())
                days.push_back(7);
        } else {
            days.push_back(day);
        }
        if (std::any_of(days.begin(), days.end(), [&week](int d) { return !week[d].empty(); }))
            Pages.push_back(ZonePageLayouts(week, days, zone, day != AllDays));
    }
    if (Pages.empty())
        Pages.push_back({PageStyle
                         + QStringLiteral("<h1>Расписание звонков</h1><p>В расписании нет ни одной строки.</p>")});
}

void TScheduleDocument::Print(QPagedPaintDevice& device) const
{
    QPainter painter(&device);
    if (!painter.isActive())
        throw Exception(QStringLiteral("Не удалось начать печать расписания"));
    const QRectF area(0, 0, device.width(), device.height());
    QFont footerFont(QStringLiteral("DejaVu Sans"));
    footerFont.setPointSizeF(9);
    const qreal footerHeight = QFontMetricsF(footerFont, &device).height() * 2;
    const QSizeF bodyArea(area.width(), area.height() - footerHeight);

    // Each zone is one sheet on the wall, never split: a long zone makes
    // its text smaller, a short one larger, to fill the sheet, its days in
    // as many bands as make them largest. The sheets of one printout hang
    // side by side, so they share one scale, the smallest any of them
    // needs: a title or a time is as large on each. At that scale a sheet
    // takes the fewest bands that fit.
    std::vector<std::vector<qreal>> fitting(Pages.size());
    qreal scale = MaxScale;
    for (std::size_t page = 0; page < Pages.size(); ++page) {
        for (const QString& layout : Pages[page]) {
            QTextDocument body;
            PrepareBody(body, device, layout);
            fitting[page].push_back(FittingScale(body, bodyArea));
        }
        scale = std::min(scale, *std::max_element(fitting[page].begin(), fitting[page].end()));
    }
    std::vector<std::size_t> chosen(Pages.size(), 0);
    for (std::size_t page = 0; page < Pages.size(); ++page)
        while (fitting[page][chosen[page]] < scale)
            ++chosen[page];

    for (std::size_t page = 0; page < Pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        QTextDocument body;
        PrepareBody(body, device, Pages[page][chosen[page]]);
        body.setTextWidth(area.width() / scale);
        painter.save();
        painter.scale(scale, scale);
        body.drawContents(&painter);
        painter.restore();

        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        const QRectF footer(0, area.height() - footerHeight / 2, area.width(), footerHeight / 2);
        painter.drawLine(footer.topLeft(), footer.topRight());
        const QString number = QStringLiteral("Страница %1 из %2").arg(page + 1).arg(Pages.size());
        const QFontMetricsF metrics(footerFont, &device);
        const qreal room = footer.width() - metrics.horizontalAdvance(number) - metrics.averageCharWidth() * 4;
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, metrics.elidedText(Footer, Qt::ElideMiddle, room));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom, number);
    }
}

TReplaceOutcome TScheduleDocument::WritePdf(const QString& path, QPageLayout::Orientation orientation) const
{
    // QPdfWriter reports no error of its own; a buffer in memory has none to
    // report, and the file is written by the one durable replace.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(QStringLiteral("Расписание звонков"));
        writer.setCreator(QStringLiteral("KV3"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(12, 12, 12, 12),
                                         QPageLayout::Millimeter));
        Print(writer);
    }
    const QByteArray& bytes = pdf.data();
    return Kv3Binary::WriteFileBytes(path, TBytes(bytes.cbegin(), bytes.cend()));
}
