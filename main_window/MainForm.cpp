#include "MainForm.h"

#include "CommandRunner.h"
#include "card/PathText.h"
#include "UserDialogs.h"
#include "platform/Exception.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString WindowCaption = QStringLiteral("Редактор расписания KV3");

} // namespace

TMainForm::TMainForm(TUserDialogs& dialogs, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), Dialogs(dialogs), ProgramFolder(WithoutTrailingDelimiter(programFolder))
{
    setObjectName(QStringLiteral("EditorMainForm"));
    setWindowTitle(WindowCaption);
    // Tahoma 8 point at 96 DPI on the controller's own editor; the desktop's
    // sans-serif family at the same size here. Qt scales points by itself.
    QFont windowFont = font();
    windowFont.setPointSize(8);
    setFont(windowFont);

    BuildMenu();
    BuildFolderBar();
    BuildPages();
    statusBar()->setSizeGripEnabled(true);
    StatusLabel = new QLabel(statusBar());
    StatusLabel->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(StatusLabel, 1);
    BuildSchedulePage();

    resize(1500, 760);
    setMinimumSize(640, 360);
    PlaceFixedControls();
    UiReady = true;
    for (QWidget* watched : std::initializer_list<QWidget*>{TopPanel, ScheduleToolbar, ScheduleSideScroll, ScheduleGridPanel})
        watched->installEventFilter(this);
    ApplyRelayCount();

    FollowScreenDensity();
    FitIntoWorkArea();

    RootEdit->setText(ProgramFolder);
    try {
        LoadAll();
    } catch (const Exception& error) {
        SetStatus(QStringLiteral("Ошибка загрузки: ") + error.Message());
    } catch (const std::exception& error) {
        SetStatus(QStringLiteral("Ошибка загрузки: ") + QString::fromLocal8Bit(error.what()));
    }
}

TMainForm::~TMainForm()
{
    // Children are freed one by one from here on; a resize on the way must
    // not lay out controls that are already gone.
    UiReady = false;
}

std::function<void()> TMainForm::Command(void (TMainForm::*command)())
{
    return [this, command] { RunCommand(Dialogs, this, [this, command] { (this->*command)(); }); };
}

void TMainForm::BuildMenu()
{
    AppMenu = menuBar();
    AppMenu->setObjectName(QStringLiteral("AppMenu"));
    auto addItem = [this](QMenu* menu, const QString& caption, void (TMainForm::*command)()) {
        QAction* item = menu->addAction(caption);
        if (command)
            connect(item, &QAction::triggered, this, Command(command));
        else
            item->setEnabled(false);  // its page is not part of this window yet
        return item;
    };

    QMenu* fileMenu = AppMenu->addMenu(QStringLiteral("Файл"));
    addItem(fileMenu, QStringLiteral("Загрузить"), &TMainForm::LoadAll);
    addItem(fileMenu, QStringLiteral("Сохранить всё"), &TMainForm::SaveAll);
    QMenu* firmwareMenu = fileMenu->addMenu(QStringLiteral("Прошивка Belvox"));
    auto* firmwareGroup = new QActionGroup(this);
    FirmwareLegacyItem = firmwareMenu->addAction(Kv3Binary::FirmwareCaption(TKv3FirmwareFormat::ffFebruary2026));
    FirmwareCurrentItem = firmwareMenu->addAction(Kv3Binary::FirmwareCaption(TKv3FirmwareFormat::ffSeptember2026));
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
    connect(fileMenu->addAction(QStringLiteral("Выход")), &QAction::triggered, this, &QWidget::close);

    QMenu* scheduleMenu = AppMenu->addMenu(QStringLiteral("Расписание"));
    addItem(scheduleMenu, QStringLiteral("Сохранить выбранный день"), &TMainForm::SaveDay);
    addItem(scheduleMenu, QStringLiteral("Добавить событие"), &TMainForm::AddEvent);
    addItem(scheduleMenu, QStringLiteral("Добавить урок"), &TMainForm::AddLesson);
    addItem(scheduleMenu, QStringLiteral("Удалить строку"), &TMainForm::DeleteRow);
    addItem(scheduleMenu, QStringLiteral("Применить все реле"), &TMainForm::ApplyRelayEditor);
    addItem(scheduleMenu, QStringLiteral("Очистить реле"), &TMainForm::ClearRelayEditor);

    QMenu* musicMenu = AppMenu->addMenu(QStringLiteral("Музыка"));
    for (const char* caption : {"Сканировать KV_MUSIC", "Обновить", "Старт", "Стоп", "В начало урока",
                                "В конец урока", "Сохранить список музыки", "Открыть в редакторе аудиофайла"})
        addItem(musicMenu, QString::fromUtf8(caption), nullptr);

    QMenu* helpMenu = AppMenu->addMenu(QStringLiteral("Справка"));
    addItem(helpMenu, QStringLiteral("Версия программы"), &TMainForm::ShowVersion);
    addItem(helpMenu, QStringLiteral("Компоненты и лицензии"), &TMainForm::ShowLicences);
}

QPushButton* TMainForm::MakeButton(QWidget* parent, const QString& caption, void (TMainForm::*command)())
{
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, Command(command));
    return button;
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
    RootLabel = new QLabel(QStringLiteral("Папка"), TopPanel);
    Place(RootLabel, 10, 14, 36, 16);
    RootEdit = new QLineEdit(TopPanel);
    RootEdit->setObjectName(QStringLiteral("RootEdit"));
    Place(RootEdit, 48, 9, 650, 24);
    BrowseButton = MakeButton(TopPanel, QStringLiteral("Обзор..."), &TMainForm::BrowseRoot);
    BrowseButton->setGeometry(706, 8, 80, 28);
    LoadButton = MakeButton(TopPanel, QStringLiteral("Загрузить"), &TMainForm::LoadAll);
    LoadButton->setGeometry(792, 8, 80, 28);
    SaveAllButton = MakeButton(TopPanel, QStringLiteral("Сохранить всё"), &TMainForm::SaveAll);
    SaveAllButton->setGeometry(878, 8, 100, 28);
}

void TMainForm::BuildPages()
{
    Pages = new QTabWidget(centralWidget());
    Pages->setObjectName(QStringLiteral("Pages"));
    centralWidget()->layout()->addWidget(Pages);
    ScheduleTab = new QWidget;
    SettingsTab = new QWidget;
    MusicTab = new QWidget;
    AudioTab = new QWidget;
    Pages->addTab(ScheduleTab, QStringLiteral("Расписание"));
    Pages->addTab(SettingsTab, QStringLiteral("Настройки"));
    Pages->addTab(MusicTab, QStringLiteral("Музыка"));
    Pages->addTab(AudioTab, QStringLiteral("Редактор аудиофайла"));
}

void TMainForm::FitIntoWorkArea()
{
    const QScreen* display = screen();
    if (!display)
        return;
    const QRect area = display->availableGeometry();
    resize(std::min(width(), area.width()), std::min(height(), area.height()));
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TMainForm::SetStatus(const QString& text)
{
    StatusLabel->setText(text);
}

QString TMainForm::StatusText() const
{
    return StatusLabel->text();
}

void TMainForm::BrowseRoot()
{
    const QString folder = Dialogs.ChooseFolder(this, QStringLiteral("Выберите папку KV3"), RootEdit->text());
    if (!folder.isEmpty())
        RootEdit->setText(QDir::toNativeSeparators(folder));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Leaving loses the grid's uncommitted rows; the same question as before
    // the grid shows another day guards that.
    bool mayClose = true;
    RunCommand(Dialogs, this, [this, &mayClose] { mayClose = ConfirmDiscard(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}
