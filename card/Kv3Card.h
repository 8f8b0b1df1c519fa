#pragma once

// One memory card as the editor holds it: the root folder, the eight day
// images, the settings image, the firmware layout the settings are written
// in, and the music list, with the card's rules: storing a zone, copying a
// day, merging the music folder into the list, and saving. The pages move
// values between their controls and the card and nothing else. Qt Core
// only: kv3card and tests use it without any window.
//
// Every save is all or nothing before it writes: each file's bytes are
// built and checked first, the questions are asked, and only then are the
// files written. A refused store or save leaves the card as it was.

#include "CardCheck.h"
#include "CardFileError.h"
#include "CardLayout.h"
#include "FileIdentity.h"

#include "device_files/DayFile.h"
#include "device_files/MusicList.h"
#include "device_files/ScheduleZone.h"
#include "platform/Exception.h"
#include "platform/ReplaceOutcome.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TCardBackups;
class TCardQuestions;

// The files a save writes, by number: the eight days, then STNG.BIN, then
// MUSIC.TXT.
namespace CardFile {
constexpr int SettingsFile = CardLayout::DayCount;
constexpr int MusicListFile = SettingsFile + 1;
constexpr int Count = MusicListFile + 1;
} // namespace CardFile

class TKv3Card : public QObject
{
    Q_OBJECT

public:
    // questions answers what a save asks; it outlives the card.
    explicit TKv3Card(TCardQuestions& questions, QObject* parent = nullptr);

    // The folder the card's files are read from and written to; empty until
    // the first load succeeds or the music folder is first asked for.
    const QString& RootDir() const { return FRootDir; }
    // The folder the images came from: the last load, or the folder the user
    // agreed to save them into.
    const QString& LoadedRoot() const { return FLoadedRoot; }
    // The music pages follow the folder bar: asking for the music folder
    // moves RootDir to the folder it shows, loaded or not.
    void MoveRoot(const QString& root);
    // RootDir is no longer the folder the images came from: a save would
    // write this card over the files of another folder.
    bool SavesElsewhere() const;

    const TBytes& Schedule(int day) const { return FSchedules.at(day); }
    // The day file existed at the last load or has been written since.
    bool SchedulePresent(int day) const { return FSchedulePresent.at(day); }
    // The settings image, always of the full length and in the form a save
    // writes (every field's write rule applied); a new image's until a load.
    const TBytes& SettingsData() const { return FSettingsData; }
    bool SettingsPresent() const { return FSettingsPresent; }
    // The settings switch the external relays on: five relays per row
    // instead of one. Off before any load.
    bool UsesExternalRelays() const;
    const TMusicEntries& MusicEntries() const { return FMusicEntries; }

    // The layout STNG.BIN is written in; FW09.09.2026 until a load or the
    // user selects another.
    TKv3FirmwareFormat TargetFirmware() const { return FTargetFirmware; }
    void SetTargetFirmware(TKv3FirmwareFormat value);

    QString ScheduleFolder() const { return CardLayout::ScheduleFolder(FRootDir); }
    QString SettingsFolder() const { return CardLayout::SettingsFolder(FRootDir); }
    QString DayFilePath(int day) const { return CardLayout::DayFilePath(FRootDir, day); }
    QString SettingsFilePath() const { return CardLayout::SettingsFilePath(FRootDir); }
    QString MusicListPath() const { return CardLayout::MusicListPath(FRootDir); }
    QString MusicFolder() const { return CardLayout::MusicFolder(FRootDir); }
    // The path of a file by its number (see CardFile).
    QString FilePath(int file) const;
    // The same in the card folder root.
    static QString FilePathIn(const QString& root, int file);
    // The largest file of that number a load reads.
    static std::int64_t LargestSize(int file);

    // Reads and checks every file of the card at root (each day's four
    // zones decode) before any of it replaces what the card holds, so a bad
    // file never leaves a mix of two cards. A file named in treatedAsMissing
    // is not read and loads as if it were absent. An 8740-byte STNG.BIN
    // selects the FW12.02.2026 layout, any other one FW09.09.2026; without
    // STNG.BIN the target stays. The music list is completed with the music
    // folder's files it lacks. Raises "Корневая папка не существует" for a
    // root that is not a folder, and ECardFileError for the first bad file.
    void Load(const QString& root, const QStringList& treatedAsMissing = {});

    // A load has succeeded.
    bool Loaded() const { return !FLoadedRoot.isEmpty(); }
    // What the user should know after a load or merge (files left out of
    // the list, names that lead outside the music folder, names a FAT card
    // could not hold side by side, what interrupted saves had left and the
    // load removed), as clauses that continue the status's sentence after a
    // semicolon, each with a count or the names; empty when nothing.
    QString LoadNotice() const;

    // Until a load succeeds the card has no root: every path of an empty
    // root would lie at the top of the file system, so nothing is saved and
    // the user is told to choose the card folder first.
    void RequireLoaded() const;

    // The rows of one zone into the day's image, events sorted by time. A
    // refusal ("Too many schedule items", a music name the file cannot
    // hold) leaves the image exactly as it was.
    void StoreZone(int day, int zone, const TScheduleItems& items);
    // Storing items into the zone would leave the day as it is (in any
    // order of the rows); false too when the zone could not take them.
    bool ZoneHolds(int day, int zone, const TScheduleItems& items) const;
    // The day's image into each of days (in memory; a save writes them).
    void CopyDay(int source, const std::vector<int>& days);
    // The rows of one zone of a day into other zones of the same day, all
    // or nothing (in memory; a save writes the day).
    void CopyZone(int day, int source, const std::vector<int>& zones);
    // Takes the image as a save would write it: the write rules of every
    // field applied and its check sum renewed.
    void SetSettingsData(const TBytes& image);
    // Takes the list with the list's write rules applied.
    void SetMusicEntries(const TMusicEntries& entries);
    // Whether the list has an entry for name, as the card tells files apart.
    bool ListsMusic(const QString& name) const;
    // A file of the music folder joins the list as an SD entry unless the
    // list has it; true when added.
    bool AddMusicFile(const QString& name);
    // Appends the music folder's files that the list lacks, as SD entries;
    // returns how many. A file whose name the list cannot hold is left out
    // and counted among the unstorable ones.
    int MergeMusicFolder();
    // The music folder's files, as the last load or merge found them, whose
    // names the list cannot hold; they can be renamed.
    const QStringList& UnstorableMusicFiles() const { return FUnstorableMusic; }
    // The name the file would be renamed to: the nearest storable name
    // that no file of the music folder has.
    QString StorableName(const QString& name) const;
    // Renames every unstorable file to its StorableName (never over another
    // file), durably, and lists it; asks first like every save. False when
    // the user said No; outcomes gets one entry per file, renamed or not.
    bool RenameUnstorableMusic(QList<TReplaceOutcome>& outcomes);

    // How many saves have written to the card since it was made: edits made
    // on either side of a save are kept apart in the history.
    int SaveCount() const { return FSaveCount; }

    // The file's content in memory differs from what the card was last
    // known to hold (loaded or written).
    bool Unsaved(int file) const;

    // Before anything is written into a folder the card did not come from,
    // the user is asked; Yes makes the card belong to that folder. True when
    // writing may go on. Every save asks here, and so does a command that
    // copies files onto the card.
    bool ConfirmWritingHere();

    // Each save builds and checks all of its files, asks what it must, and
    // then writes them (creating the folders they need). It raises, writing
    // nothing, when a file is refused, naming the file and the reason;
    // returns false, writing nothing, when the user said No; and raises,
    // naming what was and was not written, when a write fails part-way.
    // One warning lists the files whose durability is unconfirmed.
    bool SaveDays(const std::vector<int>& days);
    bool SaveSettings();
    bool SaveMusicList();
    // The eight days, STNG.BIN and MUSIC.TXT; with a music probe, a card
    // the check finds errors in is saved only when the user says so. A
    // file another program changed on the card since the load, which this
    // card has not changed, is not written: the card's version is read
    // instead (ReadBackFiles names them). Only files changed on both sides
    // are asked about. The errors name the rows of shown as shown.
    bool SaveAll(const TShownZone& shown = {});
    // The files the last save left to another program's change and read
    // back from the card, by number (see CardFile); none after other saves.
    const std::vector<int>& ReadBackFiles() const { return FReadBackFiles; }
    // The audio check the card check asks whether a music file plays; none
    // saves without checking.
    void SetMusicProbe(TMusicProbe probe) { FMusicProbe = std::move(probe); }

    // With backups, the first save since a load copies the files it is
    // about to replace into a backup of the card first (see TCardBackups);
    // a backup that cannot be made is reported by BackupFailed and the save
    // goes on. backups outlives the card; none makes no backups.
    void SetBackups(const TCardBackups* backups);
    // Writes the files a backup holds onto the card as they are, byte for
    // byte, the way a save writes: each file is read and checked first
    // (nothing is written when one is not valid), the save's questions are
    // asked, and the card is backed up before it, even when it was since the
    // load. A file the backup lacks stays on the card as it is. The music
    // files a backup holds (of a loudness change) are put back by the
    // durable replace after the card's files, and are in the backup made
    // before; none is written through a link leading out of the card. The
    // card's images follow what was written; a load should follow to show
    // it.
    bool RestoreBackup(const QString& backup);

    // Before music files are replaced by new content of their own (their
    // loudness evened out): a backup of the card that holds them too.
    // Raises when none can be made: the originals are never risked without
    // one.
    void BackUpMusicFiles(const QStringList& names);
    // Puts the file at source in the place of the music folder's file name
    // (found whatever its Latin case) by the durable replace: copied beside
    // it, flushed, renamed over it. Never through a link leading out of the
    // card, never over anything but a regular file.
    TReplaceOutcome ReplaceMusicFile(const QString& name, const QString& source);

signals:
    void TargetFirmwareChanged(TKv3FirmwareFormat value);
    // A save wrote its files, but the card did not confirm that the folders
    // holding them reached the medium: pulled now, the card may lose them.
    void DurabilityUnconfirmed(const QString& warning);
    // The backup before a save could not be made, or left oversized files
    // out; the save went on.
    void BackupFailed(const QString& warning);

private:
    // One file of a save, built and checked.
    struct TPlannedFile
    {
        int File = 0;
        QString Path;
        TBytes Bytes;
        // The stamped image that becomes the card's once written (settings,
        // and days that were changed); empty when the image stays.
        TBytes Image;
        // The list that becomes the card's once MUSIC.TXT is written, when
        // it is not the one in memory (a restored backup's).
        std::optional<TMusicEntries> Entries;
        // Written only because the save writes everything: this card has
        // not changed the file, so a change another program made on the
        // card wins, and the file is read back instead of written.
        bool YieldsToCard = false;
    };
    // One card file as a load reads it: a day's or the settings' working
    // image, or the list; the defaults when the file is absent.
    struct TReadFile
    {
        int File = 0;
        bool Present = false;
        TBytes Image;
        bool SettingsLegacy = false;
        TMusicEntries Entries;
        TFileIdentity Identity;
    };
    // Raises ECardFileError naming path when the file cannot be taken.
    static TReadFile ReadAsLoaded(const QString& root, int file, const QString& path);
    static TReadFile Absent(int file);
    // The day's image with items stored into zone; raises as StoreZone.
    TBytes DayWithZone(int day, int zone, const TScheduleItems& items) const;
    // The file becomes the card's, as loaded from path (RootDir is set).
    void TakeReadFile(TReadFile& read, const QString& path);
    // Whether a save backs the card up first.
    enum class TBackupRule { FirstSinceLoad, Always };
    // A music file a restore puts back: from the backup to the card.
    struct TMusicCopy
    {
        QString Source;
        QString Target;
    };

    // yieldUnchanged: files this card has not changed yield to a change on
    // the card (see TPlannedFile::YieldsToCard).
    bool SaveFiles(const std::vector<int>& files, bool yieldUnchanged);
    // Asks the save's questions, backs the card up as rule says, and writes
    // the files of plan in order.
    // A restore's music files follow the plan; the backup they come from
    // is spared by the backup made first.
    bool WritePlan(std::vector<TPlannedFile>& plan, TBackupRule rule, const std::vector<TMusicCopy>& music = {},
                   const QString& spared = QString());
    void BackUp(TBackupRule rule, const QStringList& music, const QString& spared);
    // Makes a backup holding music too, sparing spared from the pruning;
    // raises when it cannot.
    void MakeBackup(const QStringList& music, const QString& spared);
    TPlannedFile PlanFile(int file, const QDateTime& now) const;
    // A settings image of the full length with every field's write rule
    // applied and its check sum renewed, as the card keeps and saves it.
    static TBytes SettingsAsKept(const TBytes& image);
    // The files of plan changed on the card since they were loaded or
    // written: those that yield to the card leave plan and are read into
    // readBack; whether to overwrite the others is asked. False when the
    // user said No.
    bool SettleCardChanges(std::vector<TPlannedFile>& plan, std::vector<TReadFile>& readBack);
    // The file is on the card: the card's image and what it knows of the
    // file follow; planned is used up.
    void Written(TPlannedFile& planned);
    // The names of the list that could never name a file of the music
    // folder (a path separator, ".."): never joined with the folder.
    QStringList ForeignMusicEntries() const;

    // Before "Сохранить всё": errors of the card are asked about, warnings
    // are not; true when the save may go on.
    bool ConfirmSavingFindings(const TShownZone& shown);

    TCardQuestions& Questions;
    TMusicProbe FMusicProbe;
    QString FRootDir;
    QString FLoadedRoot;
    std::array<TBytes, CardLayout::DayCount> FSchedules{};
    std::array<bool, CardLayout::DayCount> FSchedulePresent{};
    TBytes FSettingsData;
    bool FSettingsPresent = false;
    TKv3FirmwareFormat FTargetFirmware = TKv3FirmwareFormat::ffSeptember2026;
    TMusicEntries FMusicEntries;
    // The last load's conflicting names, as "used и other".
    QStringList FCaseConflicts;
    // Hidden temporaries of interrupted saves the last load removed.
    int FRemovedTemporaries = 0;
    QStringList FUnstorableMusic;
    // Music files whose names the system's encoding cannot spell.
    int FUndecodableMusic = 0;

    // What the card was last known to hold, for Unsaved.
    std::array<TBytes, CardLayout::DayCount> FSavedSchedules{};
    TBytes FSavedSettings;
    TMusicEntries FSavedMusic;
    // Each file as last read or written, and where: a save asks before it
    // overwrites a file that is no longer so.
    std::array<QString, CardFile::Count> FKnownPaths{};
    std::array<TFileIdentity, CardFile::Count> FKnownFiles{};

    int FSaveCount = 0;
    std::vector<int> FReadBackFiles;
    const TCardBackups* FBackups = nullptr;
    // The folder backed up since the last load; empty before.
    QString FBackedUpRoot;
};
