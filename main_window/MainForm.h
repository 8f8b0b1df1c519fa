#pragma once

// The editor's main window: the menu, the folder bar, the four pages and the
// status line around one memory card. The card is a model object; each page
// is its own class working on it, and the window goes through the pages
// alike (TCardPage) to load, save everything, ask about unsaved changes and
// lay out. It keeps the operations other parts call by name.

#include "DialogQuestions.h"
#include "LayoutDensity.h"
#include "MusicPreview.h"
#include "StatusLine.h"

#include "card/CardCheck.h"
#include "card/CardBackups.h"
#include "card/Kv3Card.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <optional>

class QAction;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QUndoStack;
class TAudioEditor;
class TCardPage;
class TCardSearch;
class TMediaControl;
class TMusicPage;
class TSchedulePage;
class TSettingsPage;
class TUserDialogs;
class TWaveOut;

// Where the window's sound goes: the audio editor's fragments and the music
// preview. Both outlive the window.
struct TSoundOutputs
{
    TWaveOut& Fragments;
    TMediaControl& Preview;
};

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    // startFolder is the card folder the window proposes and loads at start,
    // and the fallback of an empty folder bar. When it is empty, the first
    // answer of cardSearch decides: a mounted card, else the card folder
    // used last time, else none, and then nothing is loaded until the user
    // chooses one. The window never waits for cardSearch: it starts a search
    // at once and whenever the "Файл" menu opens, and "Карты памяти" lists
    // the cards of the last answer.
    TMainForm(TUserDialogs& dialogs, TSoundOutputs sound, TCardSearch& cardSearch, const QString& startFolder,
              QWidget* parent = nullptr);
    // The same with a search of the window's own, on the mount table.
    TMainForm(TUserDialogs& dialogs, TSoundOutputs sound, const QString& startFolder, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Window and layout
    void SetStatus(const QString& text);
    QString StatusText() const;
    int LayoutPPI() const { return Density.LayoutPPI(); }
    int Scaled(int n) const { return Density.Scaled(n); }
    void UpdateLayout();
    // The window moves to a density of m pixels per inch from d.
    void ChangeDensity(int m, int d);
    void BrowseRoot();
    // "Обзор..." followed by "Загрузить" when a folder was chosen.
    void OpenCardFolder();
    // A folder dropped on the folder bar becomes the card folder and loads
    // as "Загрузить" loads, after the question about unsaved changes; when
    // the user stays, the bar keeps its folder.
    void LoadDroppedFolder(const QString& folder);
    void ShowVersion();
    void ShowLicences();
    // "Руководство пользователя": the manual's contents in the desktop's
    // browser; F1 opens the chapter of the page or dialog in front.
    void ShowManual();
    void OpenManual(const QString& chapter);

    // Workspace
    TKv3Card& Card() { return FCard; }
    // The music folder of the folder bar's card; the card's folder moves
    // there, so a later save asks before it writes into another card.
    QString MusicFolderPath();
    void LoadAll();
    void SetTargetFirmware(TKv3FirmwareFormat value);
    void FirmwareItemClick(QAction* sender);
    // Every page into the card, then the card's files all or nothing.
    void SaveAll();
    // "Проверить карту": the card as it would be saved, its findings listed;
    // the one chosen is shown where it is.
    void CheckCard();
    // "Резервные копии...": the card's backups and what differs from each;
    // the one chosen is written onto the card, after the questions, and the
    // card is loaded again.
    void ShowBackups();

    // Music: the audio editor and the preview
    void OpenInAudioEditor();
    void AudioEditorFileSaved(const QString& fileName);
    void PlayPreview();
    void StopPreview();
    void ClosePreview();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildEditMenu();
    // "Отменить" (back) or "Повторить": the page of the edit is shown first.
    void StepThroughHistory(bool back);
    void BuildFolderBar();
    void BuildPages(TWaveOut& soundDevice);
    void AudioEditorBeforeOpen();
    void PreviewStarted(const QString& path);
    void PreviewFailed(const QString& message);
    bool HasChosenRoot() const;
    QPushButton* MakeButton(QWidget* parent, const QString& caption, void (TMainForm::*command)());
    void FitIntoWorkArea();
    void MountedCardsFound(const QStringList& cards, const QStringList& silentMounts);
    void ListMountedCards();
    // With no folder known at start, the mounted cards' answer names one,
    // unless the user has chosen a folder or changed something meanwhile.
    void LoadLaterStartFolder(const QStringList& cards, const QStringList& silentMounts);
    void FitOnceFrameKnown();
    void FollowScreenDensity();
    QString ChosenRoot() const;
    // Loads root into the card; when one of its files is bad, asks whether
    // to load the rest without it, as often as files fail.
    void LoadCard(const QString& root, QStringList treatedAsMissing);
    bool AskToLoadWithout(const ECardFileError& error);
    void LoadAtStartUp();
    void AskAboutStartUpFailure();
    void ShowLoadedCard();
    // Asks before unsaved changes of any page, and a fragment the audio
    // editor is still opening or saving, are dropped; the changes may be
    // saved first. True when all may go.
    bool ConfirmDiscard();
    // The title's mark follows whether any page holds unsaved changes.
    void ShowUnsavedMark();
    // SaveAll: true when everything was written, false when the user
    // stopped the save; raises when a file was refused or failed.
    bool SaveEverything();
    // The pages show the files the last save read back from the card
    // instead of writing them; the status's clause naming them, or nothing.
    QString ShowReadBackFiles();
    // A write that failed part-way: the unsaved mark follows what was
    // written, and the status line says what ("Не сохранено: ") and why.
    void ShowFailedWrite(const QString& what, const Exception& error);
    void ShowTargetFirmware(TKv3FirmwareFormat value);
    // The card check on what the card holds now.
    TCardFindings CardFindings() const;
    // ". Замечаний: N" to follow a status, or nothing.
    static QString FindingsNotice(const TCardFindings& findings);
    // The page, day, zone and row of a finding.
    void ShowFinding(const TCardFinding& finding);

    TStatusLine FStatusLine;
    // Every box and dialog of the window and its pages, through the status line.
    TUserDialogs& Dialogs;
    TDialogQuestions Questions;
    TMusicPreview Preview;
    QString StartFolder;
    TCardSearch& CardSearch;
    // The mount points holding a card, as the last search found them.
    QStringList MountedCards;
    // No folder was known at start: the first answer of the search decides.
    bool AwaitingStartFolder = false;
    // Where the card is backed up before its first save since a load.
    TCardBackups Backups;
    TKv3Card FCard;
    // The edits of the loaded card, for "Отменить" and "Повторить". Saves do
    // not mark it: a card is ten files saved apart, so what is unsaved is
    // each page compared with the card, not a clean index of the history.
    QUndoStack* EditHistory = nullptr;
    TLayoutDensity Density;
    bool UiReady = false;
    bool UpdatingLayout = false;

    QMenuBar* AppMenu = nullptr;
    QAction* FirmwareLegacyItem = nullptr;
    QAction* FirmwareCurrentItem = nullptr;
    QMenu* MountedCardsMenu = nullptr;
    QAction* UndoItem = nullptr;
    QAction* RedoItem = nullptr;
    QWidget* TopPanel = nullptr;
    QLineEdit* RootEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveAllButton = nullptr;
    QTabWidget* Pages = nullptr;
    TSchedulePage* ScheduleTab = nullptr;
    TSettingsPage* SettingsTab = nullptr;
    TMusicPage* MusicTab = nullptr;
    // The three pages above, in the order they are shown, collected and
    // asked about.
    std::array<TCardPage*, 3> CardPages{};
    TAudioEditor* SoundEditor = nullptr;

    // The bad file of the load at start-up: the question about loading the
    // rest of the card waits until the window is on screen.
    std::optional<ECardFileError> StartUpFailure;
    bool Shown = false;
    // Shown, and the window manager's frame not yet seen: once it is, the
    // window fits into the work area again with the frame counted.
    bool AwaitingFrame = false;
};
