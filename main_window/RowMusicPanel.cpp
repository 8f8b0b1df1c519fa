/*
 * Shows a single-selection list of music file names above a fixed-height panel of absolutely
 * placed buttons, and turns each interaction into a signal for the owner. The three preview
 * buttons and the list's double click map one-to-one onto signals. The six row buttons come from a
 * table whose entries pair a signal with an end flag, false for the lesson start and true for the
 * end. UpdateLayout keeps heights in step with the layout density and runs on construction, on
 * every resize and after each new file list.
 */
#include "RowMusicPanel.h"

#include "LayoutDensity.h"

#include "platform/FileNames.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Unscaled height of the button panel: the lowest row of buttons starts at 110 and is 28 high, so
// it ends at 138 inside the panel.
constexpr int ButtonPanelHeight = 148;
constexpr int ItemHeight = 16;

} // namespace

TRowMusicPanel::TRowMusicPanel(TLayoutDensity& density, QWidget* parent)
    : QGroupBox(QStringLiteral("Музыкальные файлы KV_MUSIC"), parent), Density(density)
{
    setObjectName(QStringLiteral("MusicPickerPanel"));
    auto* column = new QVBoxLayout(this);
    MusicFileList = new QListWidget(this);
    MusicFileList->setObjectName(QStringLiteral("MusicFileList"));
    MusicFileList->setUniformItemSizes(true);
    MusicFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(MusicFileList, &QListWidget::itemDoubleClicked, this, [this] { emit FileDoubleClicked(); });
    column->addWidget(MusicFileList, 1);

    ButtonPanel = new QWidget(this);
    column->addWidget(ButtonPanel);
    connect(MakeButton(QString(), QStringLiteral("Обновить"), 12, 8, 92), &QPushButton::clicked, this,
            &TRowMusicPanel::RefreshClicked);
    connect(MakeButton(QStringLiteral("PlayMusicButton"), QStringLiteral("Старт"), 112, 8, 86),
            &QPushButton::clicked, this, &TRowMusicPanel::PlayClicked);
    connect(MakeButton(QString(), QStringLiteral("Стоп"), 210, 8, 86), &QPushButton::clicked, this,
            &TRowMusicPanel::StopPreviewClicked);

    struct TRowButton {
        const char* Name;
        const char* Caption;
        int Left, Top;
        void (TRowMusicPanel::*Signal)(bool);
        bool End;
    };
    const TRowButton rowButtons[] = {
        {"ApplyStartMusicButton", "В начало урока", 12, 42, &TRowMusicPanel::AssignClicked, false},
        {"ApplyEndMusicButton", "В конец урока", 158, 42, &TRowMusicPanel::AssignClicked, true},
        {"ClearStartMusicButton", "Очистить начало", 12, 76, &TRowMusicPanel::ClearClicked, false},
        {"ClearEndMusicButton", "Очистить конец", 158, 76, &TRowMusicPanel::ClearClicked, true},
        {"StopStartMusicButton", "Остановить", 12, 110, &TRowMusicPanel::StopMarkClicked, false},
        {"StopEndMusicButton", "Остановить", 158, 110, &TRowMusicPanel::StopMarkClicked, true},
    };
    for (const TRowButton& entry : rowButtons) {
        QPushButton* button = MakeButton(QString::fromLatin1(entry.Name), QString::fromUtf8(entry.Caption),
                                         entry.Left, entry.Top, 138);
        // entry is captured by value because rowButtons lives only in the constructor; the member
        // pointer then emits AssignClicked, ClearClicked or StopMarkClicked with the entry's end
        // flag.
        connect(button, &QPushButton::clicked, this, [this, entry] { emit(this->*entry.Signal)(entry.End); });
    }
    // These lookups find the buttons by the object names given in the table above, so renaming an
    // entry there needs the same change here.
    findChild<QPushButton*>(QStringLiteral("StopStartMusicButton"))
        ->setToolTip(QStringLiteral("Остановить воспроизведение во время начала урока или события"));
    findChild<QPushButton*>(QStringLiteral("StopEndMusicButton"))
        ->setToolTip(QStringLiteral("Остановить воспроизведение во время окончания урока"));
    UpdateLayout();
}

QPushButton* TRowMusicPanel::MakeButton(const QString& name, const QString& caption, int left, int top, int width)
{
    auto* button = new QPushButton(caption, ButtonPanel);
    button->setObjectName(name);
    button->setAutoDefault(false);
    Density.Place(button, left, top, width, 28);
    return button;
}

void TRowMusicPanel::UpdateLayout()
{
    ButtonPanel->setFixedHeight(Density.Scaled(ButtonPanelHeight));
    // Heights are set item by item, with only the height counting (width 0), so items added later
    // need another call; ShowFiles makes it.
    for (int i = 0; i < MusicFileList->count(); ++i)
        MusicFileList->item(i)->setSizeHint(QSize(0, Density.Scaled(ItemHeight)));
}

void TRowMusicPanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    UpdateLayout();
}

void TRowMusicPanel::ShowFiles(QStringList names)
{
    SortFileNames(names);
    // Updates are off while the list is replaced, so it repaints once instead of once per item.
    MusicFileList->setUpdatesEnabled(false);
    MusicFileList->clear();
    MusicFileList->addItems(names);
    MusicFileList->setUpdatesEnabled(true);
    UpdateLayout();
}

int TRowMusicPanel::FileCount() const
{
    return MusicFileList->count();
}

QString TRowMusicPanel::SelectedName() const
{
    const QList<QListWidgetItem*> selected = MusicFileList->selectedItems();
    return selected.isEmpty() ? QString() : selected.constFirst()->text();
}

void TRowMusicPanel::SelectName(const QString& name)
{
    MusicFileList->clearSelection();
    if (name.isEmpty())
        return;
    for (int i = 0; i < MusicFileList->count(); ++i)
        if (SameFileName(MusicFileList->item(i)->text(), name)) {
            MusicFileList->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            MusicFileList->scrollToItem(MusicFileList->item(i));
            return;
        }
}
