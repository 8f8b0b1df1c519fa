// The schedule page's tools for whole rows at once: times shifted, a zone
// filled from a lesson template, a zone copied to the other zones of its
// day, and the week printed. The rules are ScheduleTools' and the card's;
// here each result becomes one edit on the undo stack. An edit of several
// zones is a group of zone edits: the shown zone's rows change in the grid,
// the others' in the card.

#include "LayoutDensity.h"
#include "LessonTemplateDialog.h"
#include "EditGroup.h"
#include "SchedulePage.h"
#include "ShiftTimeDialog.h"
#include "TargetChoiceDialog.h"
#include "ZoneEdit.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/FlagScope.h"
#include "ui_support/UserDialogs.h"

#include "card/Kv3Card.h"
#include "card/ScheduleTools.h"
#include "device_files/DaySchedule.h"
#include "device_files/ValueText.h"
#include "schedule_print/ScheduleDocument.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QSet>
#include <QToolBar>
#include <QUndoStack>

#include <algorithm>

namespace {

// The rows a shift moves: the selected ones or all of the shown zone's
// (as the grid holds them), and with the whole day every other zone's as
// the card holds them.
std::vector<ScheduleTools::TShiftTarget> ShiftTargets(const TKv3Card& card, int day, int shownZone,
                                                      const TScheduleItems& items, const std::vector<int>& selected,
                                                      TShiftTimeDialog::TScope scope)
{
    using TScope = TShiftTimeDialog::TScope;
    std::vector<ScheduleTools::TShiftTarget> targets{{shownZone, items, selected}};
    if (scope != TScope::SelectedRows) {
        targets.front().Rows.clear();
        for (std::size_t k = 0; k < items.size(); ++k)
            targets.front().Rows.push_back(int(k));
    }
    if (scope == TScope::Day)
        for (int zone = 0; zone < Kv3Binary::ZoneCount; ++zone) {
            if (zone == shownZone)
                continue;
            ScheduleTools::TShiftTarget target{zone, Kv3Binary::DecodeZone(card.Schedule(day), zone), {}};
            for (std::size_t k = 0; k < target.Items.size(); ++k)
                target.Rows.push_back(int(k));
            targets.push_back(std::move(target));
        }
    return targets;
}

// The zones numbered from 1: "2", "1, 3".
QString ZoneNumbers(const std::vector<int>& zones)
{
    QStringList numbers;
    for (int zone : zones)
        numbers << QString::number(zone + 1);
    return numbers.join(QStringLiteral(", "));
}

// What a zone copy did: the zones it wrote, and those chosen that held the
// same rows already.
QString CopyReport(int source, const std::vector<int>& chosen, const std::vector<int>& changed)
{
    std::vector<int> alike;
    for (int zone : chosen)
        if (std::find(changed.begin(), changed.end(), zone) == changed.end())
            alike.push_back(zone);
    const bool oneAlike = alike.size() == 1;
    if (changed.empty())
        return QStringLiteral("Ничего не скопировано: в %1 %2 уже те же строки, что в зоне %3")
            .arg(oneAlike ? QStringLiteral("зоне") : QStringLiteral("зонах"), ZoneNumbers(alike))
            .arg(source + 1);
    QString report = QStringLiteral("Зона %1 скопирована в %2 %3")
                         .arg(source + 1)
                         .arg(changed.size() == 1 ? QStringLiteral("зону") : QStringLiteral("зоны"),
                              ZoneNumbers(changed));
    if (!alike.empty())
        report += QStringLiteral("; в %1 %2 те же строки уже были")
                      .arg(oneAlike ? QStringLiteral("зоне") : QStringLiteral("зонах"), ZoneNumbers(alike));
    return report;
}

} // namespace

void TSchedulePage::ShiftTime()
{
    Card.RequireLoaded();
    ValidateTimeCells();
    std::vector<int> gridRows;
    const TScheduleItems items = ScheduleRows::RowItems(ScheduleGrid->Rows(), gridRows);
    std::vector<int> selected;
    QSet<int> selectedGridRows;
    for (const QModelIndex& index : ScheduleGrid->selectionModel()->selectedIndexes())
        selectedGridRows.insert(index.row() + 1);
    for (std::size_t k = 0; k < gridRows.size(); ++k)
        if (selectedGridRows.contains(gridRows[k]))
            selected.push_back(int(k));

    // Runs from the dialog's OK, inside its modal loop: a refusal is shown
    // over the dialog and keeps it open with the user's minutes and scope.
    QWidget* shown = this;
    auto apply = [this, &items, &selected, &shown](int minutes, TShiftTimeDialog::TScope scope) {
        bool shifted = false;
        RunCommand(Dialogs, shown, [&] {
            std::vector<ScheduleTools::TShiftTarget> targets =
                ShiftTargets(Card, ShownDay, ShownZone, items, selected, scope);
            int rows = 0;
            for (const ScheduleTools::TShiftTarget& target : targets)
                rows += int(target.Rows.size());
            if (rows == 0) {
                Dialogs.Warning(shown, QStringLiteral("Нет строк, время которых можно сдвинуть."));
                return;
            }
            ScheduleTools::ShiftTimes(targets, minutes);

            const QString name = QStringLiteral("сдвиг времени");
            TEditGroup group(EditHistory, name);
            // A whole day's shift goes into the card zone by zone, the shown
            // one included: a later "discard the grid's changes" could
            // otherwise undo it in one zone only.
            ShowRowsAsEdit(targets.front().Items, name, scope == TShiftTimeDialog::TScope::Day);
            for (std::size_t t = 1; t < targets.size(); ++t)
                StoreZoneAsEdit(targets[t].Zone, name, [this, &targets, t] {
                    Card.StoreZone(ShownDay, targets[t].Zone, targets[t].Items);
                });
            SetStatus(QStringLiteral("Время сдвинуто на %1 мин, строк: %2").arg(minutes).arg(rows));
            shifted = true;
        });
        return shifted;
    };
    TShiftTimeDialog dialog(this, int(selected.size()), apply);
    shown = &dialog;
    if (Dialogs.RunModal(dialog) == QDialog::Accepted && dialog.Minutes() == 0)
        SetStatus(QStringLiteral("Сдвиг на 0 мин: время не изменено"));
}

void TSchedulePage::FillFromTemplate()
{
    Card.RequireLoaded();
    TLessonTemplateDialog dialog(this, Card.MusicEntries(), [this](int n) { return Density.Scaled(n); });
    if (Dialogs.RunModal(dialog) != QDialog::Accepted)
        return;
    const TScheduleItems items = ScheduleTools::BuildLessons(dialog.Template());
    bool empty = true;
    for (int row = 1; row < ScheduleGrid->RowCount(); ++row)
        empty = empty && Kv3Binary::TrimText(ScheduleGrid->Cell(ScheduleColumn::Start, row)).isEmpty();
    if (!empty
        && !Dialogs.Question(this, QStringLiteral("Заменить строки зоны %1 (%2) уроками шаблона?")
                                       .arg(ShownZone + 1)
                                       .arg(DayCombo->itemText(ShownDay))))
        return;
    ShowRowsAsEdit(items, QStringLiteral("заполнение по шаблону"));
    SetStatus(QStringLiteral("Зона заполнена по шаблону: уроков %1").arg(items.size()));
}

void TSchedulePage::CopyZone()
{
    Card.RequireLoaded();
    TTargetChoiceDialog::TChoice choice;
    choice.Title = QStringLiteral("Выбор зон");
    choice.Caption = QStringLiteral("Куда скопировать зону %1 (%2):").arg(ShownZone + 1).arg(DayCombo->itemText(ShownDay));
    for (int zone = 0; zone < Kv3Binary::ZoneCount; ++zone)
        choice.Targets << QStringLiteral("Зона %1").arg(zone + 1);
    choice.BoxName = QStringLiteral("ZoneBox");
    choice.Source = ShownZone;
    choice.SourceMark = QStringLiteral(" (исходная)");
    TTargetChoiceDialog dialog(this, choice, [this](int n) { return Density.Scaled(n); });
    if (Dialogs.RunModal(dialog) != QDialog::Accepted)
        return;
    const std::vector<int> zones = dialog.Chosen();
    if (zones.empty()) {
        Dialogs.Warning(this, QStringLiteral("Выберите хотя бы одну зону для копирования."));
        return;
    }
    CommitZone();
    // A zone that holds the same rows already is left out: the edit would
    // change nothing.
    const TScheduleItems source = Kv3Binary::DecodeZone(Card.Schedule(ShownDay), ShownZone);
    std::vector<int> changed;
    QStringList filled;
    for (int zone : zones) {
        const TScheduleItems rows = Kv3Binary::DecodeZone(Card.Schedule(ShownDay), zone);
        if (rows == source)
            continue;
        changed.push_back(zone);
        if (!rows.empty())
            filled << QString::number(zone + 1);
    }
    if (!filled.isEmpty()
        && !Dialogs.Question(this, QStringLiteral("В зонах %1 (%2) уже есть строки. Заменить их строками зоны %3?")
                                       .arg(filled.join(QStringLiteral(", ")), DayCombo->itemText(ShownDay))
                                       .arg(ShownZone + 1)))
        return;
    if (!changed.empty()) {
        const QString name = QStringLiteral("копирование зоны");
        TEditGroup group(EditHistory, name);
        for (int zone : changed)
            StoreZoneAsEdit(zone, name, [this, zone] { Card.CopyZone(ShownDay, ShownZone, {zone}); });
    }
    SetStatus(CopyReport(ShownZone, zones, changed));
}

void TSchedulePage::PrintSchedule()
{
    Card.RequireLoaded();
    CommitZone();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Расписание звонков"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("Печать расписания"));
    // The week or one day is chosen first in the toolbar, where a narrow
    // window cannot push it into the toolbar's overflow menu.
    auto* days = new QComboBox(&preview);
    days->setObjectName(QStringLiteral("PrintDayBox"));
    days->addItem(QStringLiteral("Вся неделя"), TScheduleDocument::AllDays);
    for (int day = 0; day < CardLayout::DayCount; ++day)
        days->addItem(DayCombo->itemText(day), day);
    if (auto* toolbar = preview.findChild<QToolBar*>()) {
        QAction* first = toolbar->actions().value(0);
        toolbar->insertWidget(first, days);
        toolbar->insertSeparator(first);
    }
    connect(days, &QComboBox::currentIndexChanged, &preview, [&preview] {
        if (auto* pages = preview.findChild<QPrintPreviewWidget*>())
            pages->updatePreview();
    });
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, days](QPrinter* target) {
        RunCommand(Dialogs, this, [this, days, target] {
            TScheduleDocument(Card, days->currentData().toInt()).Print(*target);
        });
    });
    // A sheet is shown large enough to read, and the toolbar whole.
    if (const QScreen* screen = window()->screen()) {
        const QSize room = screen->availableGeometry().size();
        preview.resize(std::min(room.width(), Density.Scaled(1200)), room.height() * 9 / 10);
    }
    // The preview is accepted once its print dialog sent the pages, and
    // also when the file a PDF printer asked for was not given.
    if (Dialogs.RunModal(preview) != QDialog::Accepted
        || (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())) {
        SetStatus(QStringLiteral("Печать закрыта: ничего не напечатано"));
        return;
    }
    const QString what = QStringLiteral("%1, страниц: %2")
                             .arg(days->currentText())
                             .arg(TScheduleDocument(Card, days->currentData().toInt()).PageCount());
    if (printer.outputFormat() == QPrinter::PdfFormat)
        SetStatus(QStringLiteral("Расписание (%1) сохранено в %2").arg(what, printer.outputFileName()));
    else
        SetStatus(QStringLiteral("Расписание (%1) отправлено на принтер «%2»").arg(what, printer.printerName()));
}

void TSchedulePage::SaveSchedulePdf()
{
    Card.RequireLoaded();
    CommitZone();
    TSaveFileRequest request;
    request.Title = QStringLiteral("Сохранить расписание в PDF");
    request.Filters = {QStringLiteral("PDF (*.pdf)")};
    request.Extensions = {QStringLiteral("pdf")};
    request.Folder = QDir::homePath();
    request.FileName = QStringLiteral("Расписание.pdf");
    const QString fileName = Dialogs.SaveFileName(this, request).FileName;
    if (fileName.isEmpty())
        return;
    const TReplaceOutcome outcome = TScheduleDocument(Card).WritePdf(fileName, QPageLayout::Landscape);
    if (!outcome.InPlace())
        throw Exception(outcome.FailureText());
    SetStatus(QStringLiteral("Расписание сохранено в ") + fileName);
    if (outcome.Status == TReplaceOutcome::Unconfirmed)
        Dialogs.Warning(this, outcome.Warning());
}
