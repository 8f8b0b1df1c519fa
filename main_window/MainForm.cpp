#include "MainForm.h"

#include "AudioWheelRoute.h"
#include "audio_editor/AudioEditor.h"

#include "CardPage.h"
#include "FolderDrop.h"
#include "ui_support/ApplicationTitle.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/FlagScope.h"
#include "MusicPage.h"
#include "PageEdit.h"
#include "SchedulePage.h"
#include "SettingsPage.h"
#include "UserManual.h"
#include "WheelFocusGuard.h"
#include "ui_support/UserDialogs.h"

#include "audio_engine/AudioLengthEstimate.h"
#include "card/MountedCardSearch.h"
#include "platform/Paths.h"
#include "device_files/ValueText.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

TMainForm::TMainForm(TUserDialogs& dialogs, TSoundOutputs sound, const QString& startFolder, QWidget* parent)
    : TMainForm(dialogs, sound, *new TMountedCardSearch, startFolder, parent)
{
    // The window's own search goes with it.
    CardSearch.setParent(this);
}

TMainForm::TMainForm(TUserDialogs& dialogs, TSoundOutputs sound, TCardSearch& cardSearch, const QString& startFolder,
                     QWidget* parent)
    : QMainWindow(parent),
      FStatusLine(dialogs),
      Dialogs(FStatusLine),
      Questions(FStatusLine, this),
      Preview(sound.Preview),
      StartFolder(WithoutTrailingDelimiter(startFolder)),
      CardSearch(cardSearch),
      Backups(TCardBackups::UserFolder()),
      FCard(Questions)
{
    setObjectName(QStringLiteral("EditorMainForm"));
    // The desktop shows the title alone while nothing is unsaved, and
    // marks it while anything is.
    setWindowTitle(ApplicationTitle + QStringLiteral("[*]"));
    // Every position and size of the window is laid out for an 8-point font
    // at 96 DPI; the desktop's sans-serif family at that size keeps the
    // captions inside them. Qt scales points by itself.
    QFont windowFont = font();
    windowFont.setPointSize(8);
    setFont(windowFont);
    connect(&FCard, &TKv3Card::TargetFirmwareChanged, this, &TMainForm::ShowTargetFirmware);
    connect(&FCard, &TKv3Card::DurabilityUnconfirmed, this,
            [this](const QString& warning) { Dialogs.Warning(this, warning); });
    FCard.SetBackups(&Backups);
    FCard.SetMusicProbe(HasAudioHeaders);
    connect(&FCard, &TKv3Card::BackupFailed, this, [this](const QString& warning) { Dialogs.Warning(this, warning); });
    connect(&Preview, &TMusicPreview::Started, this, &TMainForm::PreviewStarted);
    connect(&Preview, &TMusicPreview::Failed, this, &TMainForm::PreviewFailed);

    EditHistory = new QUndoStack(this);
    // Before the audio editor's wheel route, which Qt then asks first.
    new TWheelFocusGuard(this);
    BuildFolderBar();
    BuildPages(sound.Fragments);
    BuildMenu();
    statusBar()->setSizeGripEnabled(true);
    auto* statusLabel = new QLabel(statusBar());
    statusLabel->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(statusLabel, 1);
    FStatusLine.Attach(statusLabel);
    // The music page's measuring goes on beside what the last command said.
    auto* loudnessProgress = new QLabel(statusBar());
    loudnessProgress->setObjectName(QStringLiteral("LoudnessProgress"));
    statusBar()->addPermanentWidget(loudnessProgress);
    connect(MusicTab, &TMusicPage::LoudnessProgressChanged, loudnessProgress, &QLabel::setText);
    // The audio editor reports in a status line of its own.
    connect(Pages, &QTabWidget::currentChanged, this,
            [this] { statusBar()->setVisible(Pages->currentWidget() != SoundEditor); });

    resize(1500, 760);
    setMinimumSize(640, 360);
    UiReady = true;
    TopPanel->installEventFilter(this);
    {
        // One layout pass once the relays, the density and the card are in
        // place, rather than one for each of them.
        TFlagScope settingUp(UpdatingLayout);
        ScheduleTab->ApplyRelayCount(SettingsTab->UsesExternalRelays());
        FollowScreenDensity();
        FitIntoWorkArea();
        RootEdit->setText(StartFolder);
        AwaitingStartFolder = StartFolder.isEmpty();
        LoadAtStartUp();
    }
    UpdateLayout();
    connect(&CardSearch, &TCardSearch::Found, this, &TMainForm::MountedCardsFound);
    CardSearch.Start();
}

TMainForm::~TMainForm()
{
    // A preview still playing stops with the window.
    ClosePreview();
    // Children are freed one by one from here on; a resize on the way must
    // not lay out controls that are already gone.
    UiReady = false;
    // The pages go while the window, its status line and the card they
    // report to still exist: a grid losing the focus as the window closes
    // still tells the status line.
    delete centralWidget();
}

QPushButton* TMainForm::MakeButton(QWidget* parent, const QString& caption, void (TMainForm::*command)())
{
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, CommandOf(Dialogs, this, command));
    return button;
}

void TMainForm::BuildMenu()
{
    AppMenu = menuBar();
    AppMenu->setObjectName(QStringLiteral("AppMenu"));
    auto addItem = [this](QMenu* menu, const QString& caption, const std::function<void()>& command) {
        QAction* item = menu->addAction(caption);
        connect(item, &QAction::triggered, this, command);
        return item;
    };
    auto formCommand = [this](void (TMainForm::*command)()) { return CommandOf(Dialogs, this, command); };
    auto scheduleCommand = [this](void (TSchedulePage::*command)()) { return ScheduleTab->Command(command); };
    auto musicCommand = [this](void (TMusicPage::*command)()) { return CommandOf(Dialogs, MusicTab, command); };

    // Mnemonics and the shortcuts every desktop editor has: save all, load,
    // open a folder, quit.
    QMenu* fileMenu = AppMenu->addMenu(QStringLiteral("&Файл"));
    addItem(fileMenu, QStringLiteral("&Загрузить"), formCommand(&TMainForm::LoadAll))
        ->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    addItem(fileMenu, QStringLiteral("&Сохранить всё"), formCommand(&TMainForm::SaveAll))
        ->setShortcut(QKeySequence::Save);
    addItem(fileMenu, QStringLiteral("&Открыть папку карты..."), formCommand(&TMainForm::OpenCardFolder))
        ->setShortcut(QKeySequence::Open);
    addItem(fileMenu, QStringLiteral("Про&верить карту"), formCommand(&TMainForm::CheckCard))
        ->setShortcut(QKeySequence(Qt::Key_F7));
    addItem(fileMenu, QStringLiteral("&Резервные копии..."), formCommand(&TMainForm::ShowBackups));
    MountedCardsMenu = fileMenu->addMenu(QStringLiteral("&Карты памяти"));
    MountedCardsMenu->menuAction()->setVisible(false);
    // The list shown is the last answer; opening the menu asks again, and the
    // list follows when the answer comes.
    connect(fileMenu, &QMenu::aboutToShow, &CardSearch, &TCardSearch::Start);
    QMenu* firmwareMenu = fileMenu->addMenu(QStringLiteral("&Прошивка Belvox"));
    auto* firmwareGroup = new QActionGroup(this);
    // The captions' first digits are their access keys: 1 and 0.
    FirmwareLegacyItem =
        firmwareMenu->addAction(Kv3Binary::FirmwareCaption(TKv3FirmwareFormat::ffFebruary2026).insert(2, '&'));
    FirmwareCurrentItem =
        firmwareMenu->addAction(Kv3Binary::FirmwareCaption(TKv3FirmwareFormat::ffSeptember2026).insert(2, '&'));
    FirmwareLegacyItem->setObjectName(QStringLiteral("FirmwareLegacyItem"));
    FirmwareCurrentItem->setObjectName(QStringLiteral("FirmwareCurrentItem"));
    for (QAction* item : {FirmwareLegacyItem, FirmwareCurrentItem}) {
        item->setCheckable(true);
        firmwareGroup->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { RunCommand(Dialogs, this, [this, item] { FirmwareItemClick(item); }); });
    }
    FirmwareCurrentItem->setChecked(true);
    fileMenu->addSeparator();
    addItem(fileMenu, QStringLiteral("Пе&чать расписания…"), scheduleCommand(&TSchedulePage::PrintSchedule))
        ->setShortcut(QKeySequence::Print);
    addItem(fileMenu, QStringLiteral("Сохранить расп&исание в PDF…"), scheduleCommand(&TSchedulePage::SaveSchedulePdf))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    fileMenu->addSeparator();
    QAction* quitItem = fileMenu->addAction(QStringLiteral("В&ыход"));
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitItem, &QAction::triggered, this, &QWidget::close);

    BuildEditMenu();

    // Every command of the schedule page's toolbar, each access letter once
    // in the menu, and the way back into the grid from anywhere.
    QMenu* scheduleMenu = AppMenu->addMenu(QStringLiteral("&Расписание"));
    addItem(scheduleMenu, QStringLiteral("&Сохранить выбранный день"), scheduleCommand(&TSchedulePage::SaveDay));
    addItem(scheduleMenu, QStringLiteral("Добавить со&бытие"), scheduleCommand(&TSchedulePage::AddEvent));
    addItem(scheduleMenu, QStringLiteral("Добавить &урок"), scheduleCommand(&TSchedulePage::AddLesson));
    addItem(scheduleMenu, QStringLiteral("У&далить строку"), scheduleCommand(&TSchedulePage::DeleteRow));
    addItem(scheduleMenu, QStringLiteral("Очистить &зону"), scheduleCommand(&TSchedulePage::ClearZone));
    addItem(scheduleMenu, QStringLiteral("Повторить на &остальные дни"), scheduleCommand(&TSchedulePage::RepeatToDays));
    addItem(scheduleMenu, QStringLiteral("Сдвинуть &время…"), scheduleCommand(&TSchedulePage::ShiftTime))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    addItem(scheduleMenu, QStringLiteral("Заполнить по &шаблону…"), scheduleCommand(&TSchedulePage::FillFromTemplate))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    addItem(scheduleMenu, QStringLiteral("&Копировать зону…"), scheduleCommand(&TSchedulePage::CopyZone));
    addItem(scheduleMenu, QStringLiteral("&Применить все реле"), scheduleCommand(&TSchedulePage::ApplyRelayEditor));
    addItem(scheduleMenu, QStringLiteral("Очистить р&еле"), scheduleCommand(&TSchedulePage::ClearRelayEditor));
    scheduleMenu->addSeparator();
    addItem(scheduleMenu, QStringLiteral("Перейти в &таблицу"), [this] {
        Pages->setCurrentWidget(ScheduleTab);
        ScheduleTab->FocusGrid();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu* musicMenu = AppMenu->addMenu(QStringLiteral("&Музыка"));
    addItem(musicMenu, QStringLiteral("&Сканировать KV_MUSIC"), musicCommand(&TMusicPage::ScanMusicFolder));
    addItem(musicMenu, QStringLiteral("&Обновить"), scheduleCommand(&TSchedulePage::RefreshMusicFileList));
    addItem(musicMenu, QStringLiteral("С&тарт"), formCommand(&TMainForm::PlayPreview));
    addItem(musicMenu, QStringLiteral("Сто&п"), formCommand(&TMainForm::StopPreview));
    addItem(musicMenu, QStringLiteral("В &начало урока"), [this] {
        RunCommand(Dialogs, this, [this] { ScheduleTab->ApplySelectedMusic(false); });
    });
    addItem(musicMenu, QStringLiteral("В &конец урока"), [this] {
        RunCommand(Dialogs, this, [this] { ScheduleTab->ApplySelectedMusic(true); });
    });
    addItem(musicMenu, QStringLiteral("Сохранить список &музыки"), musicCommand(&TMusicPage::SaveMusicList));
    addItem(musicMenu, QStringLiteral("Открыть в &редакторе аудиофайла"), formCommand(&TMainForm::OpenInAudioEditor));

    QMenu* helpMenu = AppMenu->addMenu(QStringLiteral("&Справка"));
    // F1 is caught on its way to any widget (TManualKey), dialogs included,
    // and opens the chapter in front; the menu names the key alone.
    addItem(helpMenu, QStringLiteral("&Руководство пользователя\tF1"), formCommand(&TMainForm::ShowManual));
    connect(new TManualKey(this), &TManualKey::ChapterRequested, this, [this](const QString& chapter) {
        RunCommand(Dialogs, this, [this, &chapter] { OpenManual(chapter); });
    });
    addItem(helpMenu, QStringLiteral("&Версия программы"), formCommand(&TMainForm::ShowVersion));
    addItem(helpMenu, QStringLiteral("&Компоненты и лицензии"), formCommand(&TMainForm::ShowLicences));
}

void TMainForm::BuildEditMenu()
{
    // The items name the edit they undo or redo, and are greyed when there
    // is none; an undo or redo turns to the page, day, zone and row or
    // control of its edit.
    QMenu* editMenu = AppMenu->addMenu(QStringLiteral("&Правка"));
    UndoItem = editMenu->addAction(QStringLiteral("&Отменить"));
    UndoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoItem = editMenu->addAction(QStringLiteral("&Повторить"));
    RedoItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    UndoItem->setEnabled(false);
    RedoItem->setEnabled(false);
    connect(UndoItem, &QAction::triggered, this, [this] { RunCommand(Dialogs, this, [this] { StepThroughHistory(true); }); });
    connect(RedoItem, &QAction::triggered, this, [this] { RunCommand(Dialogs, this, [this] { StepThroughHistory(false); }); });
    connect(EditHistory, &QUndoStack::canUndoChanged, UndoItem, &QAction::setEnabled);
    connect(EditHistory, &QUndoStack::canRedoChanged, RedoItem, &QAction::setEnabled);
    auto caption = [](const QString& verb, const QString& edit) {
        return edit.isEmpty() ? verb : verb + QLatin1Char(' ') + edit;
    };
    // The items, not the window: the history empties itself while the window
    // is already being torn down.
    connect(EditHistory, &QUndoStack::undoTextChanged, UndoItem, [item = UndoItem, caption](const QString& text) {
        item->setText(caption(QStringLiteral("&Отменить"), text));
    });
    connect(EditHistory, &QUndoStack::redoTextChanged, RedoItem, [item = RedoItem, caption](const QString& text) {
        item->setText(caption(QStringLiteral("&Повторить"), text));
    });
}

void TMainForm::StepThroughHistory(bool back)
{
    ScheduleTab->EndTyping();
    const int index = back ? EditHistory->index() - 1 : EditHistory->index();
    if (index < 0 || index >= EditHistory->count())
        return;
    if (const TPageEdit* edit = PageEditOf(EditHistory->command(index)))
        Pages->setCurrentWidget(&edit->Page());
    // Every step says what it undid or redid, and where when the page
    // tells (the schedule's day, zone and row).
    const QString name = EditHistory->command(index)->text();
    SetStatus(QString());
    if (back)
        EditHistory->undo();
    else
        EditHistory->redo();
    const QString where = StatusText();
    SetStatus((back ? QStringLiteral("Отменено: ") : QStringLiteral("Повторено: ")) + name
              + (where.isEmpty() ? QString() : QStringLiteral(" — ") + where));
}

void TMainForm::BuildFolderBar()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    TopPanel = new QWidget(central);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(42);
    column->addWidget(TopPanel);
    Density.Place(new QLabel(QStringLiteral("Папка"), TopPanel), 10, 14, 36, 16);
    RootEdit = new QLineEdit(TopPanel);
    RootEdit->setObjectName(QStringLiteral("RootEdit"));
    Density.Place(RootEdit, 48, 9, 650, 24);
    connect(RootEdit, &QLineEdit::returnPressed, this, CommandOf(Dialogs, this, &TMainForm::LoadAll));
    BrowseButton = MakeButton(TopPanel, QStringLiteral("&Обзор..."), &TMainForm::BrowseRoot);
    BrowseButton->setGeometry(706, 8, 80, 28);
    LoadButton = MakeButton(TopPanel, QStringLiteral("&Загрузить"), &TMainForm::LoadAll);
    LoadButton->setGeometry(792, 8, 80, 28);
    SaveAllButton = MakeButton(TopPanel, QStringLiteral("Сохранить &всё"), &TMainForm::SaveAll);
    SaveAllButton->setGeometry(878, 8, 100, 28);
    connect(new TFolderDrop({TopPanel, RootEdit}, TopPanel), &TFolderDrop::Dropped, this, [this](const QString& folder) {
        RunCommand(Dialogs, this, [this, &folder] { LoadDroppedFolder(folder); });
    });
}

void TMainForm::BuildPages(TWaveOut& soundDevice)
{
    Pages = new QTabWidget(centralWidget());
    Pages->setObjectName(QStringLiteral("Pages"));
    centralWidget()->layout()->addWidget(Pages);
    auto musicFolderPath = [this] { return MusicFolderPath(); };
    ScheduleTab = new TSchedulePage(FCard, Dialogs, Density, *EditHistory, musicFolderPath, Pages);
    ScheduleTab->setObjectName(QStringLiteral("ScheduleTab"));
    connect(ScheduleTab, &TSchedulePage::StatusChanged, this, &TMainForm::SetStatus);
    connect(ScheduleTab, &TSchedulePage::LayoutRequested, this, &TMainForm::UpdateLayout);
    connect(ScheduleTab, &TSchedulePage::PreviewRequested, this, CommandOf(Dialogs, this, &TMainForm::PlayPreview));
    connect(ScheduleTab, &TSchedulePage::PreviewStopRequested, this,
            CommandOf(Dialogs, this, &TMainForm::StopPreview));
    SettingsTab = new TSettingsPage(FCard, Dialogs, Density, *EditHistory, Pages);
    SettingsTab->setObjectName(QStringLiteral("SettingsTab"));
    connect(SettingsTab, &TSettingsPage::StatusChanged, this, &TMainForm::SetStatus);
    connect(SettingsTab, &TSettingsPage::ExternalRelaysChanged, ScheduleTab, &TSchedulePage::ApplyRelayCount);
    MusicTab = new TMusicPage(FCard, Dialogs, Density, *EditHistory, musicFolderPath, Pages);
    MusicTab->setObjectName(QStringLiteral("MusicTab"));
    connect(MusicTab, &TMusicPage::StatusChanged, this, &TMainForm::SetStatus);
    connect(MusicTab, &TMusicPage::MusicFolderChanged, ScheduleTab,
            CommandOf(Dialogs, ScheduleTab, &TSchedulePage::RefreshMusicFileList));
    connect(MusicTab, &TMusicPage::OpenInEditorRequested, this,
            CommandOf(Dialogs, this, &TMainForm::OpenInAudioEditor));
    CardPages = {ScheduleTab, SettingsTab, MusicTab};
    connect(ScheduleTab, &TSchedulePage::ContentChanged, this, &TMainForm::ShowUnsavedMark);
    connect(SettingsTab, &TSettingsPage::ContentChanged, this, &TMainForm::ShowUnsavedMark);
    connect(MusicTab, &TMusicPage::ContentChanged, this, &TMainForm::ShowUnsavedMark);
    SoundEditor = new TAudioEditor(Dialogs, soundDevice, Pages);
    SoundEditor->setObjectName(QStringLiteral("SoundEditor"));
    connect(SoundEditor, &TAudioEditor::BeforeOpen, this, CommandOf(Dialogs, this, &TMainForm::AudioEditorBeforeOpen));
    connect(SoundEditor, &TAudioEditor::BeforePlay, this, &TMainForm::ClosePreview);
    connect(SoundEditor, &TAudioEditor::FileSaved, this, [this](const QString& fileName) {
        RunCommand(Dialogs, this, [this, &fileName] { AudioEditorFileSaved(fileName); });
    });
    Pages->addTab(ScheduleTab, QStringLiteral("Расписание"));
    Pages->addTab(SettingsTab, QStringLiteral("Настройки"));
    Pages->addTab(MusicTab, QStringLiteral("Музыка"));
    Pages->addTab(SoundEditor, QStringLiteral("Редактор аудиофайла"));
    new TAudioWheelRoute(Pages, SoundEditor);
}

void TMainForm::SetStatus(const QString& text)
{
    FStatusLine.SetText(text);
}

QString TMainForm::StatusText() const
{
    return FStatusLine.Text();
}

void TMainForm::BrowseRoot()
{
    // The folder the bar names; when it names none, a mounted card is where
    // the user most likely wants to go.
    const QString typed = RootEdit->text().trimmed();
    const QString start = QFileInfo(typed).isDir() ? typed : MountedCards.value(0, typed);
    const QString folder = Dialogs.ChooseFolder(this, QStringLiteral("Выберите папку KV3"), start);
    if (!folder.isEmpty())
        RootEdit->setText(QDir::toNativeSeparators(folder));
}

void TMainForm::LoadDroppedFolder(const QString& folder)
{
    if (!ConfirmDiscard())
        return;
    RootEdit->setText(QDir::toNativeSeparators(folder));
    LoadCard(ChosenRoot(), {});
}

void TMainForm::OpenCardFolder()
{
    const QString before = RootEdit->text();
    BrowseRoot();
    if (RootEdit->text() != before)
        LoadAll();
}

void TMainForm::MountedCardsFound(const QStringList& cards, const QStringList& silentMounts)
{
    MountedCards = cards;
    ListMountedCards();
    if (AwaitingStartFolder) {
        AwaitingStartFolder = false;
        LoadLaterStartFolder(cards, silentMounts);
    }
}

void TMainForm::ListMountedCards()
{
    MountedCardsMenu->clear();
    int number = 0;
    for (const QString& card : MountedCards) {
        // Numbered like a list of recent files; an '&' of a path is shown,
        // not taken for an access key.
        ++number;
        const QString text = (number <= 9 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ")).arg(number)
                             + QString(card).replace(QLatin1Char('&'), QStringLiteral("&&"));
        connect(MountedCardsMenu->addAction(text), &QAction::triggered, this, [this, card] {
            RunCommand(Dialogs, this, [this, card] {
                RootEdit->setText(card);
                LoadAll();
            });
        });
    }
    // With no card mounted the item would open an empty menu: it is hidden.
    MountedCardsMenu->menuAction()->setVisible(!MountedCardsMenu->isEmpty());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Leaving loses the grid's uncommitted rows and changed settings; the
    // same question as before a load guards them. A save from there that
    // fails keeps the window.
    bool mayClose = false;
    RunCommand(Dialogs, this, [this, &mayClose] { mayClose = ConfirmDiscard(); });
    if (mayClose) {
        ClosePreview();
        event->accept();
    }
    else
        event->ignore();
}
