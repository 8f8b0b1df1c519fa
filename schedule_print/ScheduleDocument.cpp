#include "ScheduleDocument.h"

#include "card/Kv3Card.h"
#include "device_files/BinaryPrimitives.h"
#include "device_files/DaySchedule.h"
#include "device_files/ValueText.h"
#include "platform/Exception.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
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

// The days of the zone side by side; the days without rows are named
// below the title instead, leaving their room to the others.
QString ZonePage(const TWeek& week, const std::vector<int>& shownDays, int zone, bool oneDay)
{
    QString title = QStringLiteral("Расписание звонков — зона %1").arg(zone + 1);
    if (oneDay)
        title = QStringLiteral("Расписание звонков — %1, зона %2")
                    .arg(CardLayout::DayName(shownDays.front()))
                    .arg(zone + 1);
    QString html = PageStyle + QStringLiteral("<h1>%1</h1>").arg(Escaped(title));
    std::vector<int> days;
    QStringList silent;
    for (int day : shownDays)
        if (week[day].empty())
            silent << CardLayout::DayName(day);
        else
            days.push_back(day);
    if (!silent.isEmpty())
        html += QStringLiteral("<p class=note>Без звонков: %1</p>").arg(Escaped(silent.join(QStringLiteral(", "))));
    html += QStringLiteral("<table width=100% border=1 cellspacing=0 cellpadding=3><tr>");
    const QString width = QString::number(100.0 / double(days.size()), 'f', 3);
    for (int day : days)
        html += QStringLiteral("<th width=%1%>%2</th>").arg(width).arg(Escaped(CardLayout::DayName(day)));
    html += QStringLiteral("</tr><tr>");
    for (int day : days)
        html += QStringLiteral("<td width=%1%>%2</td>").arg(width).arg(DayCell(week[day]));
    return html + QStringLiteral("</tr></table>");
}

} // namespace

TScheduleDocument::TScheduleDocument(const TKv3Card& card, int day, const QDate& printed)
{
    Footer = QStringLiteral("Папка карты: %1    Прошивка: %2    Напечатано: %3")
                 .arg(card.RootDir(), Kv3Binary::FirmwareCaption(card.TargetFirmware()),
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
            Pages << ZonePage(week, days, zone, day != AllDays);
    }
    if (Pages.isEmpty())
        Pages << PageStyle + QStringLiteral("<h1>Расписание звонков</h1><p>В расписании нет ни одной строки.</p>");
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
    const qreal bodyHeight = area.height() - footerHeight;
    for (int page = 0; page < Pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        QTextDocument body;
        body.documentLayout()->setPaintDevice(&device);
        body.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        // A time never breaks, a music name only where words do: what
        // cannot be broken makes the page's scale smaller instead.
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WordWrap);
        body.setDefaultTextOption(wrapping);
        body.setHtml(Pages[page]);
        // Each zone is one sheet on the wall, never split: a long zone is
        // made smaller, a short one larger, to fill the page. The largest
        // scale whose layout (as wide as the page at that scale) fits both
        // ways is found by halving the range.
        qreal fits = MinScale, fails = MaxScale;
        for (int step = 0; step < 12; ++step) {
            const qreal middle = (fits + fails) / 2;
            body.setTextWidth(area.width() / middle);
            // The ideal width comes rounded to whole pixels.
            const bool fitting = body.size().height() * middle <= bodyHeight
                                 && body.idealWidth() <= area.width() / middle + 1;
            (fitting ? fits : fails) = middle;
        }
        const qreal scale = fits;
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
