#pragma once

// The bell schedule of a card as printed pages to hang on a wall: one page
// per zone that has rows, the days side by side (the whole week, or one
// chosen day), lessons numbered with their start and end and their music,
// single events listed by time. Every page's footer names the card folder,
// the firmware the card is written for and the date printed. The editor's
// print preview, its PDF and kv3card pdf all paint through this class.

#include "platform/ReplaceOutcome.h"

#include <QDate>
#include <QPageLayout>
#include <QStringList>

#include <vector>

class QPagedPaintDevice;
class TKv3Card;

class TScheduleDocument
{
public:
    // Every day of the week (and the day before a holiday where a zone has
    // rows on it) when day is AllDays, else that day alone.
    static constexpr int AllDays = -1;
    TScheduleDocument(const TKv3Card& card, int day = AllDays, const QDate& printed = QDate::currentDate());

    int PageCount() const { return int(Pages.size()); }

    // Paints every page onto device in the page layout it has.
    void Print(QPagedPaintDevice& device) const;
    // An A4 PDF at path, made in memory and put in place as a card file is
    // saved: a disk that fills up or a kill leaves the file that was there,
    // never half a new one, and only a regular file is replaced.
    TReplaceOutcome WritePdf(const QString& path, QPageLayout::Orientation orientation) const;

private:
    // Each page's body as rich text, in every layout it may take (its days
    // in one band, two, ...); the footer is painted separately.
    std::vector<QStringList> Pages;
    QString Footer;
};
