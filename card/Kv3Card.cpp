#include "Kv3Card.h"

#include "CardContent.h"
#include "MusicFiles.h"

#include "device_files/MusicName.h"
#include "device_files/SettingsFields.h"
#include "device_files/SettingsFile.h"
#include "platform/FileReplace.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

using namespace Kv3Binary;

TKv3Card::TKv3Card(TCardQuestions& questions, QObject* parent) : QObject(parent), Questions(questions)
{
    // Before any load the card is an empty one: days without rows and
    // default settings, which nothing counts as unsaved.
    FSchedules.fill(NewDayImage());
    FSavedSchedules = FSchedules;
    FSettingsData = SettingsAsKept(NewSettingsImage());
    FSavedSettings = FSettingsData;
}

TBytes TKv3Card::SettingsAsKept(const TBytes& image)
{
    TBytes kept = image.size() == static_cast<std::size_t>(SettingsImageSize) ? image : NormalizeSettingsImage(image);
    ApplySettingsWriteRules(kept);
    RestampSettingsImage(kept);
    return kept;
}

bool TKv3Card::UsesExternalRelays() const
{
    return ReadFlag(FSettingsData, SettingsOffset::ExternalRelays);
}

void TKv3Card::SetTargetFirmware(TKv3FirmwareFormat value)
{
    FTargetFirmware = value;
    emit TargetFirmwareChanged(value);
}

QString TKv3Card::FilePath(int file) const
{
    return FilePathIn(FRootDir, file);
}

QString TKv3Card::FilePathIn(const QString& root, int file)
{
    if (file == CardFile::SettingsFile)
        return CardLayout::SettingsFilePath(root);
    if (file == CardFile::MusicListFile)
        return CardLayout::MusicListPath(root);
    return CardLayout::DayFilePath(root, file);
}

std::int64_t TKv3Card::LargestSize(int file)
{
    if (file == CardFile::SettingsFile)
        return SettingsImageSize;
    if (file == CardFile::MusicListFile)
        return MusicListLargestSize;
    return DayImageSize;
}

void TKv3Card::Load(const QString& root, const QStringList& treatedAsMissing)
{
    if (!QFileInfo(root).isDir()) {
        // A name the system's encoding cannot spell reaches the program
        // with replacement characters: the folder is there, under a name no
        // path made here can reach.
        if (root.contains(QChar::ReplacementCharacter))
            throw Exception(QStringLiteral("Путь к папке карты содержит символы не в кодировке системы (UTF-8): %1. "
                                           "Переименуйте папку.")
                                .arg(root));
        throw Exception(QStringLiteral("Корневая папка не существует"));
    }

    // Every file is read and checked before any of it replaces the card. A
    // file left unread is still remembered as it lies, so that a save can
    // tell whether someone changed it meanwhile.
    std::array<TReadFile, CardFile::Count> files;
    for (int file = 0; file < CardFile::Count; ++file) {
        const QString path = FilePathIn(root, file);
        if (CardLayout::EntryPresent(path) && treatedAsMissing.contains(path)) {
            files[file] = Absent(file);
            files[file].Identity = IdentityOnDisk(path, LargestSize(file));
        } else {
            files[file] = ReadAsLoaded(root, file, path);
        }
    }

    // A save killed or cut off by a pulled card leaves its hidden file
    // behind; no running save holds it any more, so it can only waste room.
    FRemovedTemporaries = 0;
    for (const QString& folder : CardLayout::CardFolders(root))
        FRemovedTemporaries += int(RemoveStaleTemporaries(folder).size());
    FCaseConflicts.clear();
    for (const CardLayout::TCaseConflict& conflict : CardLayout::CaseConflicts(root))
        FCaseConflicts << conflict.Used + QStringLiteral(" и ") + conflict.Other;
    FRootDir = root;
    FLoadedRoot = root;
    FBackedUpRoot.clear();
    FReadBackFiles.clear();
    for (int file = 0; file < CardFile::Count; ++file)
        TakeReadFile(files[file], FilePath(file));
}

TKv3Card::TReadFile TKv3Card::Absent(int file)
{
    TReadFile read;
    read.File = file;
    if (file == CardFile::SettingsFile)
        read.Image = SettingsAsKept(NewSettingsImage());
    else if (file != CardFile::MusicListFile)
        read.Image = NewDayImage();
    return read;
}

TKv3Card::TReadFile TKv3Card::ReadAsLoaded(const QString& root, int file, const QString& path)
{
    TReadFile read = Absent(file);
    if (!CardLayout::EntryPresent(path))
        return read;
    ReadNamingFile(path, [&] {
        // A save would never write through it, so it cannot be the card's.
        if (const QString fault = CardLayout::OutwardLinkFault(root, path); !fault.isEmpty())
            throw Exception(fault);
        TBytes bytes = ReadFileBytes(path, LargestSize(file));
        // The card keeps its settings and list as a save writes them, so that
        // what is written never depends on which page was looked at, and a
        // value the write rules change is not counted as the user's edit.
        if (file == CardFile::SettingsFile) {
            read.Image = SettingsAsKept(NormalizeSettingsImage(bytes));
            read.SettingsLegacy = bytes.size() == static_cast<std::size_t>(SettingsLegacySize);
        } else if (file == CardFile::MusicListFile) {
            read.Entries = ParseMusicList(bytes);
            ApplyMusicListWriteRules(read.Entries);
        } else {
            // Every zone must show, or the page would be stuck on this card's
            // day with the previous card's rows.
            read.Image = CardRead::DayImageOf(bytes);
        }
        read.Identity = IdentityOfContent(std::move(bytes));
    });
    read.Present = true;
    return read;
}

void TKv3Card::TakeReadFile(TReadFile& read, const QString& path)
{
    const int file = read.File;
    FKnownPaths[file] = path;
    FKnownFiles[file] = std::move(read.Identity);
    if (file == CardFile::SettingsFile) {
        FSettingsData = std::move(read.Image);
        FSavedSettings = FSettingsData;
        FSettingsPresent = read.Present;
        if (read.Present)
            SetTargetFirmware(read.SettingsLegacy ? TKv3FirmwareFormat::ffFebruary2026
                                                  : TKv3FirmwareFormat::ffSeptember2026);
    } else if (file == CardFile::MusicListFile) {
        FMusicEntries = std::move(read.Entries);
        // The folder's own files belong to the list as read: they are not an
        // unsaved change of the user's.
        MergeMusicFolder();
        FSavedMusic = FMusicEntries;
    } else {
        FSchedules[file] = std::move(read.Image);
        FSavedSchedules[file] = FSchedules[file];
        FSchedulePresent[file] = read.Present;
    }
}

void TKv3Card::MoveRoot(const QString& root)
{
    FRootDir = root;
}

bool TKv3Card::SavesElsewhere() const
{
    return !FLoadedRoot.isEmpty() && !SamePath(FRootDir, FLoadedRoot);
}

void TKv3Card::RequireLoaded() const
{
    if (FLoadedRoot.isEmpty())
        throw Exception(QStringLiteral("Карта не загружена: выберите папку карты кнопкой «Обзор...» и нажмите «Загрузить»"));
}

TBytes TKv3Card::DayWithZone(int day, int zone, const TScheduleItems& items) const
{
    // Encoded into a copy: a refusal part-way through would otherwise leave
    // the day's image with its zone cleared and its CRC stale.
    TBytes image = FSchedules.at(day);
    if (image.size() != static_cast<std::size_t>(DayImageSize))
        image = NormalizeDayImage(image);
    EncodeZone(image, zone, items);
    return image;
}

void TKv3Card::StoreZone(int day, int zone, const TScheduleItems& items)
{
    FSchedules.at(day) = DayWithZone(day, zone, items);
}

bool TKv3Card::ZoneHolds(int day, int zone, const TScheduleItems& items) const
{
    try {
        return DecodeZone(DayWithZone(day, zone, items), zone) == DecodeZone(FSchedules.at(day), zone);
    } catch (const Exception&) {
        return false;
    }
}

void TKv3Card::CopyDay(int source, const std::vector<int>& days)
{
    const TBytes copy = FSchedules.at(source);
    for (int day : days)
        FSchedules.at(day) = copy;
}

void TKv3Card::CopyZone(int day, int source, const std::vector<int>& zones)
{
    const TScheduleItems items = DecodeZone(Schedule(day), source);
    for (int zone : zones)
        StoreZone(day, zone, items);
}

void TKv3Card::SetSettingsData(const TBytes& image)
{
    FSettingsData = SettingsAsKept(image);
}

void TKv3Card::SetMusicEntries(const TMusicEntries& entries)
{
    FMusicEntries = entries;
    ApplyMusicListWriteRules(FMusicEntries);
}

bool TKv3Card::ListsMusic(const QString& name) const
{
    return std::any_of(FMusicEntries.begin(), FMusicEntries.end(),
                       [&name](const TMusicEntry& entry) { return SameFileName(entry.FileName, name); });
}

int TKv3Card::MergeMusicFolder()
{
    // One set of the listed names: a folder of thousands of files would
    // otherwise compare every file with every entry.
    QSet<QString> listed;
    for (const TMusicEntry& entry : FMusicEntries)
        listed.insert(FileNameKey(entry.FileName));
    FUnstorableMusic.clear();
    int added = 0;
    const MusicFiles::TMusicFolderListing folder = MusicFiles::ListMusicFolder(MusicFolder());
    FUndecodableMusic = int(folder.Undecodable.size());
    for (const QString& name : folder.Names) {
        if (listed.contains(FileNameKey(name)))
            continue;
        if (!MusicFileNameFault(name).isEmpty()) {
            FUnstorableMusic << name;
            continue;
        }
        FMusicEntries.push_back({Media::SdCard, name});
        listed.insert(FileNameKey(name));
        ++added;
    }
    SortFileNames(FUnstorableMusic);
    return added;
}

QString TKv3Card::LoadNotice() const
{
    QStringList parts;
    if (!FUnstorableMusic.isEmpty())
        parts << QStringLiteral("не добавлено в список музыки файлов: %1 (см. F7)").arg(FUnstorableMusic.size());
    if (FUndecodableMusic > 0)
        parts << QStringLiteral("файлов KV_MUSIC с именами не в кодировке системы: %1").arg(FUndecodableMusic);
    const int foreign = int(ForeignMusicEntries().size());
    if (foreign > 0)
        parts << QStringLiteral("имён в MUSIC.TXT вне папки KV_MUSIC: %1 (удалите эти строки)").arg(foreign);
    if (!FCaseConflicts.isEmpty())
        parts << QStringLiteral("на карте FAT это был бы один файл, используется первый: ") + FCaseConflicts.join(QStringLiteral(", "));
    if (FRemovedTemporaries > 0)
        parts << QStringLiteral("удалено остатков прерванных записей: %1").arg(FRemovedTemporaries);
    // One sentence with what it follows ("Загружено из …"): each part is
    // short, and the names are in the card's check.
    return parts.isEmpty() ? QString() : QStringLiteral("; ") + parts.join(QStringLiteral("; "));
}

QStringList TKv3Card::ForeignMusicEntries() const
{
    QStringList foreign;
    for (const TMusicEntry& entry : FMusicEntries)
        if (!MusicNameFault(entry.FileName).isEmpty())
            foreign << entry.FileName;
    return foreign;
}

QString TKv3Card::StorableName(const QString& name) const
{
    return MusicFiles::StorableNameIn(MusicFolder(), name);
}

bool TKv3Card::AddMusicFile(const QString& name)
{
    if (ListsMusic(name))
        return false;
    FMusicEntries.push_back({Media::SdCard, name});
    return true;
}

bool TKv3Card::RenameUnstorableMusic(QList<TReplaceOutcome>& outcomes)
{
    RequireLoaded();
    if (const QString fault = CardLayout::OutwardLinkFault(FRootDir, MusicFolder()); !fault.isEmpty())
        throw Exception(MusicFolder() + QStringLiteral(": ") + fault);
    if (!ConfirmWritingHere())
        return false;
    const QStringList names = FUnstorableMusic;
    for (const QString& name : names) {
        const QString storable = StorableName(name);
        // Never over another file, even one that appeared a moment ago.
        const TReplaceOutcome outcome = RenameIntoPlace(JoinPath(MusicFolder(), name), JoinPath(MusicFolder(), storable),
                                                        TReplaceMode::KeepExisting);
        outcomes << outcome;
        if (!outcome.InPlace())
            continue;
        FUnstorableMusic.removeAll(name);
        AddMusicFile(storable);
    }
    return true;
}

bool TKv3Card::Unsaved(int file) const
{
    if (file == CardFile::SettingsFile)
        return FSettingsData != FSavedSettings;
    if (file == CardFile::MusicListFile)
        return FMusicEntries != FSavedMusic;
    return FSchedules.at(file) != FSavedSchedules.at(file);
}
