/*
 * A dialog that collects the parameters of a run of lessons: the first start, the lesson length,
 * the lesson count, the breaks, and the music and relay 1 action at each lesson's start and end.
 * It shows the zone rows these would produce. Every control's change signal re-runs UpdatePreview,
 * which builds a template from the controls, asks ScheduleTools::BuildLessons for the rows, fills
 * the preview, and disables OK while the build raises. The breaks table is kept at one row fewer
 * than the lesson count. A change of the common break rewrites only the breaks that still hold its
 * previous value.
 */
#include "LessonTemplateDialog.h"

#include "RelayEditor.h"

#include "device_files/DaySchedule.h"
#include "device_files/ValueText.h"
#include "platform/Exception.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The impulse length a relay's seconds box starts with.
constexpr int DefaultImpulseSeconds = 5;

} // namespace

TLessonTemplateDialog::TLessonTemplateDialog(QWidget* parent, const TMusicEntries& music,
                                             const std::function<int(int)>& scaled)
    : QDialog(parent), Music(music), Scaled(scaled)
{
    setWindowTitle(QStringLiteral("Заполнить по шаблону"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(scaled(760), scaled(520));

    FirstStartEdit = new QTimeEdit(QTime(8, 0), this);
    FirstStartEdit->setObjectName(QStringLiteral("FirstStartEdit"));
    FirstStartEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    auto minutesBox = [this](const QString& name, int low, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(name);
        // Lesson lengths and breaks are limited to MaxSpanMinutes. A lesson lasts at least 1
        // minute, while a break may be 0.
        box->setRange(low, ScheduleTools::MaxSpanMinutes);
        box->setValue(value);
        box->setSuffix(QStringLiteral(" мин"));
        return box;
    };
    LessonLengthBox = minutesBox(QStringLiteral("LessonLengthBox"), 1, 45);
    LessonCountBox = new QSpinBox(this);
    LessonCountBox->setObjectName(QStringLiteral("LessonCountBox"));
    LessonCountBox->setRange(1, Kv3Binary::MaxZoneRows);
    LessonCountBox->setValue(6);
    BreakBox = minutesBox(QStringLiteral("BreakBox"), 0, 10);
    // CommonBreak holds the common box's value from before its latest change; the change handler
    // compares against it to find the separate breaks that still follow the common one.
    CommonBreak = BreakBox->value();

    BreaksTable = new QTableWidget(0, 1, this);
    BreaksTable->setObjectName(QStringLiteral("BreaksTable"));
    BreaksTable->setHorizontalHeaderLabels({QStringLiteral("Перемена")});
    BreaksTable->horizontalHeader()->setStretchLastSection(true);

    StartMusicBox = MakeMusicBox();
    StartMusicBox->setObjectName(QStringLiteral("StartMusicBox"));
    EndMusicBox = MakeMusicBox();
    EndMusicBox->setObjectName(QStringLiteral("EndMusicBox"));
    StartRelayBox = MakeRelayBox(StartImpulseBox);
    StartRelayBox->setObjectName(QStringLiteral("StartRelayBox"));
    EndRelayBox = MakeRelayBox(EndImpulseBox);
    EndRelayBox->setObjectName(QStringLiteral("EndRelayBox"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Начало первого урока"), FirstStartEdit);
    form->addRow(QStringLiteral("Длина урока"), LessonLengthBox);
    form->addRow(QStringLiteral("Число уроков"), LessonCountBox);
    form->addRow(QStringLiteral("Перемена (для всех)"), BreakBox);
    form->addRow(QStringLiteral("Перемены по отдельности"), BreaksTable);
    form->addRow(QStringLiteral("Музыка начала"), StartMusicBox);
    form->addRow(QStringLiteral("Музыка конца"), EndMusicBox);
    auto relayRow = [](QComboBox* action, QSpinBox* seconds) {
        auto* row = new QHBoxLayout;
        row->addWidget(action, 1);
        row->addWidget(seconds);
        return row;
    };
    form->addRow(QStringLiteral("Реле 1 в начале"), relayRow(StartRelayBox, StartImpulseBox));
    form->addRow(QStringLiteral("Реле 1 в конце"), relayRow(EndRelayBox, EndImpulseBox));

    PreviewTable = new QTableWidget(0, 4, this);
    PreviewTable->setObjectName(QStringLiteral("PreviewTable"));
    PreviewTable->setHorizontalHeaderLabels({QStringLiteral("Начало"), QStringLiteral("Конец"),
                                             QStringLiteral("Музыка начала"), QStringLiteral("Музыка конца")});
    // The preview is read-only, and its cells are replaced on every update.
    PreviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewTable->horizontalHeader()->setStretchLastSection(true);
    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* preview = new QVBoxLayout;
    preview->addWidget(new QLabel(QStringLiteral("Строки зоны после заполнения:"), this));
    preview->addWidget(PreviewTable, 1);
    preview->addWidget(ProblemLabel);

    // Enter on a button presses that button (keyPressEvent keeps it from
    // the fields).
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    // Being auto-default, Cancel is pressed by Enter when it has focus, instead of the default OK.
    CancelButton->setAutoDefault(true);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 0);
    body->addLayout(preview, 1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(body, 1);
    page->addLayout(buttons);

    connect(FirstStartEdit, &QTimeEdit::timeChanged, this, &TLessonTemplateDialog::UpdatePreview);
    connect(LessonLengthBox, &QSpinBox::valueChanged, this, &TLessonTemplateDialog::UpdatePreview);
    // A new count first resizes the breaks table, so the template that UpdatePreview reads has
    // count − 1 breaks.
    connect(LessonCountBox, &QSpinBox::valueChanged, this, [this] {
        FitBreaks();
        UpdatePreview();
    });
    // With a common break of 10 and separate breaks of 10, 15 and 10, setting the common break to
    // 5 gives 5, 15 and 5; a break the user changed keeps its own value. CommonBreak must be
    // updated before ApplyCommonBreak reads it.
    connect(BreakBox, &QSpinBox::valueChanged, this, [this](int value) {
        const int previous = CommonBreak;
        CommonBreak = value;
        ApplyCommonBreak(previous);
        UpdatePreview();
    });
    for (QComboBox* box : {StartMusicBox, EndMusicBox, StartRelayBox, EndRelayBox})
        connect(box, &QComboBox::currentIndexChanged, this, &TLessonTemplateDialog::UpdatePreview);
    // The first FitBreaks makes 5 break rows for the initial 6 lessons. The first UpdatePreview
    // fills the table before the dialog is shown.
    FitBreaks();
    UpdatePreview();
}

void TLessonTemplateDialog::keyPressEvent(QKeyEvent* event)
{
    // A field leaves Enter to the dialog, which would press OK before the
    // user has seen the preview of what was typed; here Enter moves on to
    // the next field, the preview having followed every change.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a field is skipped past; Enter on OK or Cancel still reaches QDialog and presses that
    // button.
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

QComboBox* TLessonTemplateDialog::MakeMusicBox()
{
    auto* box = new QComboBox(this);
    // Item 0 stands for no music, so item i above 0 stands for Music entry i − 1, as JobOf reads
    // it.
    box->addItem(QStringLiteral("(без музыки)"));
    for (const TMusicEntry& entry : Music)
        box->addItem(entry.FileName);
    return box;
}

QComboBox* TLessonTemplateDialog::MakeRelayBox(QSpinBox*& impulse)
{
    auto* box = new QComboBox(this);
    TRelayEditor::FillActionBox(box);
    impulse = new QSpinBox(this);
    impulse->setRange(0, MaxImpulseSeconds);
    impulse->setValue(DefaultImpulseSeconds);
    impulse->setSuffix(QStringLiteral(" с"));
    // The seconds matter only for an impulse. The connection below enables the box exactly when
    // the action box shows ImpulseAction.
    impulse->setEnabled(false);
    QSpinBox* seconds = impulse;
    // With the spin box as the connection's context, the connection ends when the spin box is
    // destroyed.
    connect(box, &QComboBox::currentIndexChanged, seconds,
            [box, seconds] { seconds->setEnabled(TRelayEditor::ChosenAction(box) == ImpulseAction); });
    connect(seconds, &QSpinBox::valueChanged, this, &TLessonTemplateDialog::UpdatePreview);
    return box;
}

QSpinBox* TLessonTemplateDialog::BreakAt(int row) const
{
    // Every break row's cell widget is a QSpinBox made in FitBreaks, so the cast holds for rows 0
    // to rowCount − 1.
    return static_cast<QSpinBox*>(BreaksTable->cellWidget(row, 0));
}

void TLessonTemplateDialog::SetBreak(int lesson, int minutes)
{
    // lesson is counted from 1, and the break after lesson 1 is row 0.
    BreakAt(lesson - 1)->setValue(minutes);
}

void TLessonTemplateDialog::FitBreaks()
{
    const int breaks = LessonCountBox->value() - 1;
    const int old = BreaksTable->rowCount();
    // Shrinking drops the last rows. Growing keeps the existing breaks and makes spin boxes only
    // for the new rows; going from 6 to 8 lessons adds rows 5 and 6.
    BreaksTable->setRowCount(breaks);
    for (int row = old; row < breaks; ++row) {
        auto* box = new QSpinBox(BreaksTable);
        box->setRange(0, ScheduleTools::MaxSpanMinutes);
        box->setSuffix(QStringLiteral(" мин"));
        // New breaks start at the common value, so a later change of the common break also reaches
        // them.
        box->setValue(CommonBreak);
        box->setFrame(false);
        connect(box, &QSpinBox::valueChanged, this, &TLessonTemplateDialog::UpdatePreview);
        BreaksTable->setCellWidget(row, 0, box);
        // Row r is the break after lesson r + 1, so row 0 is labelled "после 1-го".
        BreaksTable->setVerticalHeaderItem(row, new QTableWidgetItem(QStringLiteral("после %1-го").arg(row + 1)));
    }
}

void TLessonTemplateDialog::ApplyCommonBreak(int previous)
{
    // Comparing with previous, not with the new common value, picks out exactly the breaks that
    // were still following the common box.
    for (int row = 0; row < BreaksTable->rowCount(); ++row)
        if (BreakAt(row)->value() == previous)
            BreakAt(row)->setValue(CommonBreak);
}

TScheduleJob TLessonTemplateDialog::JobOf(const QComboBox* music, const QComboBox* relay,
                                          const QSpinBox* impulse) const
{
    TScheduleJob job;
    // Index 0 is "(без музыки)", which leaves the job's music and media type as they were
    // default-constructed.
    if (music->currentIndex() > 0) {
        const TMusicEntry& entry = Music.at(music->currentIndex() - 1);
        job.Music = entry.FileName;
        job.MediaType = entry.MediaType;
    }
    const std::int32_t action = TRelayEditor::ChosenAction(relay);
    // Only relay 0, shown as relay 1, is set. Seconds go along only with an impulse; for any other
    // action they are 0, even if the disabled box holds a value.
    job.Relays[0] = {action, action == ImpulseAction ? impulse->value() : 0};
    return job;
}

ScheduleTools::TLessonTemplate TLessonTemplateDialog::Template() const
{
    ScheduleTools::TLessonTemplate lessons;
    const QTime start = FirstStartEdit->time();
    // The time is counted in minutes from midnight, so 8:00 gives 480.
    lessons.FirstStart = start.hour() * 60 + start.minute();
    lessons.LessonMinutes = LessonLengthBox->value();
    lessons.LessonCount = LessonCountBox->value();
    // The breaks are listed in table order, one for each gap between consecutive lessons.
    for (int row = 0; row < BreaksTable->rowCount(); ++row)
        lessons.Breaks.push_back(BreakAt(row)->value());
    lessons.StartJob = JobOf(StartMusicBox, StartRelayBox, StartImpulseBox);
    lessons.EndJob = JobOf(EndMusicBox, EndRelayBox, EndImpulseBox);
    return lessons;
}

void TLessonTemplateDialog::UpdatePreview()
{
    TScheduleItems items;
    QString problem;
    // A template that BuildLessons rejects raises. Its message appears under the preview, and
    // items stay empty, so the preview shows no rows.
    try {
        items = ScheduleTools::BuildLessons(Template());
    } catch (const Exception& e) {
        problem = e.Message();
    }
    PreviewTable->setRowCount(int(items.size()));
    for (int row = 0; row < int(items.size()); ++row) {
        const TScheduleItem& item = items[row];
        const QStringList cells{Kv3Binary::TimeToText(item.StartJob), Kv3Binary::TimeToText(item.EndJob),
                                Kv3Binary::MusicDisplayText(item.StartJob), Kv3Binary::MusicDisplayText(item.EndJob)};
        for (int col = 0; col < cells.size(); ++col) {
            auto* cell = new QTableWidgetItem(cells[col]);
            cell->setToolTip(cells[col]);
            PreviewTable->setItem(row, col, cell);
        }
    }
    FitPreviewWidth();
    ProblemLabel->setText(problem);
    ProblemLabel->setVisible(!problem.isEmpty());
    // OK stays disabled while the template raises, so the dialog can be accepted only when the
    // template builds.
    OkButton->setEnabled(problem.isEmpty());
}

void TLessonTemplateDialog::FitPreviewWidth()
{
    // A music name longer than the widest column a small screen allows is
    // cut with "…" and shown whole in its tooltip.
    PreviewTable->resizeColumnsToContents();
    // The table's minimum width adds the frame on both sides, the row header and the vertical
    // scroll bar to the capped columns, so the columns fit without a horizontal scroll bar.
    int width = 2 * PreviewTable->frameWidth() + PreviewTable->verticalHeader()->sizeHint().width()
                + PreviewTable->verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < PreviewTable->columnCount(); ++col) {
        // Each column is capped at 220 design pixels; at 96 DPI a column whose contents need 300
        // is set to 220.
        PreviewTable->setColumnWidth(col, std::min(PreviewTable->columnWidth(col), Scaled(220)));
        width += PreviewTable->columnWidth(col);
    }
    PreviewTable->setMinimumWidth(width);
}
