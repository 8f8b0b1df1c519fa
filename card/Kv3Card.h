#pragma once

// One memory card as the editor holds it: the root folder, the eight day
// images, the settings image, the firmware layout the settings are written
// in, and the music list. The pages edit these images in place; the card
// reads and writes the files. Qt Core only: kv3card and tests use it without
// any window.

#include "CardLayout.h"

#include "device_files/DayFile.h"
#include "device_files/MusicList.h"
#include "platform/Exception.h"

#include <QObject>
#include <QStringList>
#include <array>

// A file of the card that cannot be read or is not a valid file of its kind.
// The message is the reader's own; the path says which file it was.
class ECardFileError : public Exception
{
public:
    ECardFileError(const QString& path, const QString& message);
    const QString& FilePath() const noexcept { return FPath; }

private:
    QString FPath;
};

class TKv3Card : public QObject
{
    Q_OBJECT

public:
    explicit TKv3Card(QObject* parent = nullptr);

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
    // The user agreed to save into RootDir: the card belongs there now.
    void AdoptRoot();
    TBytes& Schedule(int day) { return FSchedules.at(day); }
    const TBytes& Schedule(int day) const { return FSchedules.at(day); }
    // The day file existed at the last load or has been written since.
    bool SchedulePresent(int day) const { return FSchedulePresent.at(day); }
    TBytes& SettingsData() { return FSettingsData; }
    const TBytes& SettingsData() const { return FSettingsData; }
    bool SettingsPresent() const { return FSettingsPresent; }
    TMusicEntries& MusicEntries() { return FMusicEntries; }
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

    // Reads and checks every file of the card at root (each day's four
    // zones decode) before any of it replaces what the card holds, so a bad
    // file never leaves a mix of two cards. A file named in treatedAsMissing
    // is not read and loads as if it were absent. An 8740-byte STNG.BIN
    // selects the FW12.02.2026 layout, any other one FW09.09.2026; without
    // STNG.BIN the target stays. Raises "Корневая папка не существует" for a
    // root that is not a folder, and ECardFileError for the first bad file.
    void Load(const QString& root, const QStringList& treatedAsMissing = {});

    // Until a load succeeds the card has no root: every path of an empty
    // root would lie at the top of the file system, so nothing is saved and
    // the user is told to choose the card folder first.
    void RequireLoaded() const;

    // Each save creates the folder it needs and replaces its file whole.
    // Before the first successful load the images are empty and refused as
    // such ("DAYx.BIN has unsupported size 0"); the music list, which has
    // nothing to refuse, raises "Корневая папка не загружена".
    void SaveDay(int day);
    void SaveSettings();
    void SaveMusicList();
    // The eight days, STNG.BIN and MUSIC.TXT, in this order; a failure
    // leaves the files before it written.
    void SaveAll();

signals:
    void TargetFirmwareChanged(TKv3FirmwareFormat value);
    // A save wrote its file, but the card did not confirm that the folder
    // holding it reached the medium: pulled now, the card may lose it.
    void DurabilityUnconfirmed(const QString& warning);

private:
    void TellWhenNotDurable(const QString& warning);

    QString FRootDir;
    QString FLoadedRoot;
    std::array<TBytes, CardLayout::DayCount> FSchedules{};
    std::array<bool, CardLayout::DayCount> FSchedulePresent{};
    TBytes FSettingsData;
    bool FSettingsPresent = false;
    TKv3FirmwareFormat FTargetFirmware = TKv3FirmwareFormat::ffSeptember2026;
    TMusicEntries FMusicEntries;
};
