#pragma once

// The editor's main window: menu, folder bar, the four pages and the status
// line, and the workspace of one memory card (eight day images, the settings
// image, the music list) that every page edits.

#include "device_files/DayFile.h"
#include "device_files/MusicList.h"
#include "device_files/ScheduleZone.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TScheduleTimeGrid;
class TUserDialogs;

constexpr int DayCount = 8;
constexpr int RelayEditorLines = 5;

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    // programFolder is the folder of the program file: the root folder the
    // window proposes and loads at start, and the fallback of an empty
    // folder bar.
    TMainForm(TUserDialogs& dialogs, const QString& programFolder, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Window and layout
    void SetStatus(const QString& text);
    QString StatusText() const;
    int Scaled(int n) const;
    void UpdateLayout();
    void FlowToolbar(QWidget* panel, const std::vector<QWidget*>& controls);
    // The window moves to a density of m pixels per inch from d.
    void ChangeDensity(int m, int d);
    void BrowseRoot();
    void ShowVersion();
    void ShowLicences();

    // Workspace
    QString ScheduleFolder() const;
    QString SettingsFolder() const;
    QString DayFilePath(int day) const;
    QString SettingsFilePath() const;
    QString MusicListPath() const;
    void LoadAll();
    void SetTargetFirmware(TKv3FirmwareFormat value);
    void FirmwareItemClick(QAction* sender);
    void SaveAll();

    // Schedule page
    void LayoutScheduleColumns();
    void ShowZone();
    void CommitZone();
    bool IsCellValid(int col, int row) const;
    QString TimeErrorText(int col, int row) const;
    void ValidateTimeCells();

    // Schedule commands
    bool ConfirmDiscard();
    void DayOrZoneChange();
    QString SuggestNextTime() const;
    int NewScheduleRow();
    void AddEvent();
    void AddLesson();
    void DeleteRow();
    void ClearZone();
    void SaveDay();
    void RepeatToDays();

    // Relay editor
    bool UsesExternalRelays() const;
    int RelayCount() const;
    void ApplyRelayCount();
    void LoadRelayEditor(int row);
    void ActionChange(QObject* sender);
    void ApplyRelayEditor();
    void ClearRelayEditor();

    // Menu and folder bar
    QMenuBar* AppMenu = nullptr;
    QAction* FirmwareLegacyItem = nullptr;
    QAction* FirmwareCurrentItem = nullptr;
    TKv3FirmwareFormat TargetFirmware = TKv3FirmwareFormat::ffSeptember2026;
    QWidget* TopPanel = nullptr;
    QLabel* RootLabel = nullptr;
    QLineEdit* RootEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveAllButton = nullptr;
    int LayoutPPI = 96;
    bool UiReady = false;
    bool UpdatingLayout = false;

    // Pages
    QTabWidget* Pages = nullptr;
    QWidget* ScheduleTab = nullptr;
    QWidget* SettingsTab = nullptr;
    QWidget* MusicTab = nullptr;
    QWidget* AudioTab = nullptr;
    QLabel* StatusLabel = nullptr;

    // Schedule page
    QWidget* ScheduleToolbar = nullptr;
    QWidget* ScheduleSelectors = nullptr;
    QWidget* ScheduleGridPanel = nullptr;
    QScrollArea* ScheduleSideScroll = nullptr;
    QWidget* ScheduleSideContent = nullptr;
    QComboBox* DayCombo = nullptr;
    QComboBox* ZoneCombo = nullptr;
    TScheduleTimeGrid* ScheduleGrid = nullptr;
    QPushButton* AddEventButton = nullptr;
    QPushButton* AddLessonButton = nullptr;
    QPushButton* DeleteScheduleButton = nullptr;
    QPushButton* ClearZoneButton = nullptr;
    QPushButton* SaveDayButton = nullptr;
    QPushButton* RepeatWeekButton = nullptr;

    // Relay editor
    QGroupBox* RelayEditorPanel = nullptr;
    std::array<QLabel*, RelayEditorLines> RelayEditorLabels{};
    std::array<QComboBox*, RelayEditorLines> RelayEditorActions{};
    std::array<QLineEdit*, RelayEditorLines> RelayEditorSeconds{};
    QPushButton* ApplyRelayEditorButton = nullptr;
    QPushButton* ClearRelayEditorButton = nullptr;

    // Settings controls that depend on the firmware target; they belong to
    // the settings page and stay absent until it is built.
    QCheckBox* CbExternalRelays = nullptr;
    QCheckBox* CbInternetEnabled = nullptr;
    QCheckBox* CbInternetSettingsEnabled = nullptr;
    QComboBox* Rs485Combo = nullptr;
    QLineEdit* EdNtp1 = nullptr;
    QLineEdit* EdNtp2 = nullptr;

    // Workspace
    QString RootDir;
    std::array<TBytes, DayCount> Schedules{};
    std::array<bool, DayCount> SchedulePresent{};
    TBytes SettingsData;
    bool SettingsPresent = false;
    TMusicEntries MusicEntries;
    TScheduleItems CurrentItems;
    bool LoadingScheduleGrid = false;
    bool ScheduleGridDirty = false;
    // The day and zone whose rows the grid holds; -1 before anything is shown.
    int ShownDay = -1;
    int ShownZone = -1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildFolderBar();
    void BuildPages();
    void BuildSchedulePage();
    void BuildRelayEditor();
    void FillActionItems(QComboBox* box);
    // The grid's current row when it holds a schedule row (a start time);
    // otherwise the user is told to choose one and the result is 0.
    int SelectedScheduleRow();
    void FitIntoWorkArea();
    void FollowScreenDensity();
    void PlaceSideContent();
    void GridSelectCell(int col, int row, bool& canSelect);
    void GridSetEditText(int col, int row);
    void GridExit();
    void AddScheduleRow(bool lesson);
    void WriteDayFile(int day);
    void RestoreShownSelection();

    // Places a control at a 96-DPI rectangle and remembers it, so a change of
    // density can place it again.
    void Place(QWidget* control, int left, int top, int width, int height);
    void PlaceFixedControls();
    QPushButton* MakeButton(QWidget* parent, const QString& caption, void (TMainForm::*command)());
    // Wraps a command so that its exceptions end in an error box.
    std::function<void()> Command(void (TMainForm::*command)());

    struct TPlacement
    {
        QWidget* Control;
        QRect Design;
    };
    std::vector<TPlacement> FixedPlacements;
    TUserDialogs& Dialogs;
    QString ProgramFolder;
};
