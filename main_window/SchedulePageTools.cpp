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
#include <QSet>
#include <QToolBar>
#include <QUndoStack>

#include <algorithm>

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

    TShiftTimeDialog dialog(this, int(selected.size()), [this](int n) { return Density.Scaled(n); });
    if (Dialogs.RunModal(dialog) != QDialog::Accepted || dialog.Minutes() == 0)
        return;
    using TScope = TShiftTimeDialog::TScope;
    std::vector<ScheduleTools::TShiftTarget> targets{{ShownZone, items, selected}};
    if (dialog.Scope() != TScope::SelectedRows) {
        targets.front().Rows.clear();
        for (std::size_t k = 0; k < items.size(); ++k)
            targets.front().Rows.push_back(int(k));
    }
    if (dialog.Scope() == TScope::Day)
        for (int zone = 0; zone < Kv3Binary::ZoneCount; ++zone) {
            if (zone == ShownZone)
                continue;
            ScheduleTools::TShiftTarget target{zone, Kv3Binary::DecodeZone(Card.Schedule(ShownDay), zone), {}};
            for (std::size_t k = 0; k < target.Items.size(); ++k)
                target.Rows.push_back(int(k));
            targets.push_back(std::move(target));
        }
    int rows = 0;
    for (const ScheduleTools::TShiftTarget& target : targets)
        rows += int(target.Rows.size());
    if (rows == 0) {
        Dialogs.Warning(this, QStringLiteral("Нет строк, время которых можно сдвинуть."));
        return;
    }
    ScheduleTools::ShiftTimes(targets, dialog.Minutes());

    const QString name = QStringLiteral("сдвиг времени");
    TEditGroup group(EditHistory, name);
    // A whole day's shift goes into the card zone by zone, the shown one
    // included: a later "discard the grid's changes" could otherwise undo
    // it in one zone only.
    ShowRowsAsEdit(targets.front().Items, name, dialog.Scope() == TScope::Day);
    for (std::size_t t = 1; t < targets.size(); ++t)
        StoreZoneAsEdit(targets[t].Zone, name, [this, &targets, t] {
            Card.StoreZone(ShownDay, targets[t].Zone, targets[t].Items);
        });
    SetStatus(QStringLiteral("Время сдвинуто на %1 мин, строк: %2").arg(dialog.Minutes()).arg(rows));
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
    SetStatus(QStringLiteral("Зона %1 скопирована в зоны: %2").arg(ShownZone + 1).arg(zones.size()));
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
    // The preview's toolbar chooses the whole week or one day.
    auto* days = new QComboBox(&preview);
    days->setObjectName(QStringLiteral("PrintDayBox"));
    days->addItem(QStringLiteral("Вся неделя"), TScheduleDocument::AllDays);
    for (int day = 0; day < CardLayout::DayCount; ++day)
        days->addItem(DayCombo->itemText(day), day);
    if (auto* toolbar = preview.findChild<QToolBar*>()) {
        toolbar->addSeparator();
        toolbar->addWidget(days);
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
    Dialogs.RunModal(preview);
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
