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

namespace {

// Everything a load reads, checked before any of it replaces the card.
struct TLoadedCard
{
    std::array<TBytes, CardLayout::DayCount> Schedules;
    std::array<bool, CardLayout::DayCount> SchedulePresent{};
    TBytes SettingsData;
    bool SettingsPresent = false;
    bool SettingsLegacy = false;
    TMusicEntries MusicEntries;
    std::array<TFileIdentity, CardFile::Count> Files{};
};

} // namespace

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

    TLoadedCard card;
    // Reads the file unless it is absent or to be treated so; a file left
    // unread is still remembered as it lies, so that a save can tell
    // whether someone changed it meanwhile.
    const auto readFile = [&](int file, const QString& path, auto read) {
        if (!CardLayout::EntryPresent(path))
            return false;
        if (treatedAsMissing.contains(path)) {
            card.Files[file] = IdentityOnDisk(path, LargestSize(file));
            return false;
        }
        ReadNamingFile(path, [&] {
            // A save would never write through it, so it cannot be the card's.
            if (const QString fault = CardLayout::OutwardLinkFault(root, path); !fault.isEmpty())
                throw Exception(fault);
            TBytes bytes = ReadFileBytes(path, LargestSize(file));
            read(bytes);
            card.Files[file] = IdentityOfContent(std::move(bytes));
        });
        return true;
    };

    for (int day = 0; day < CardLayout::DayCount; ++day) {
        card.SchedulePresent[day] = readFile(day, CardLayout::DayFilePath(root, day), [&](const TBytes& bytes) {
            // Every zone must show, or the page would be stuck on this card's
            // day with the previous card's rows.
            card.Schedules[day] = CardRead::DayImageOf(bytes);
        });
        if (!card.SchedulePresent[day])
            card.Schedules[day] = NewDayImage();
    }
    // The card keeps its settings and list as a save writes them, so that
    // what is written never depends on which page was looked at, and a value
    // the write rules change is not counted as the user's edit.
    card.SettingsData = SettingsAsKept(NewSettingsImage());
    card.SettingsPresent = readFile(CardFile::SettingsFile, CardLayout::SettingsFilePath(root), [&](const TBytes& bytes) {
        card.SettingsData = SettingsAsKept(NormalizeSettingsImage(bytes));
        card.SettingsLegacy = bytes.size() == static_cast<std::size_t>(SettingsLegacySize);
    });
    readFile(CardFile::MusicListFile, CardLayout::MusicListPath(root), [&](const TBytes& bytes) {
        card.MusicEntries = ParseMusicList(bytes);
        ApplyMusicListWriteRules(card.MusicEntries);
    });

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
    FSchedules = std::move(card.Schedules);
    FSchedulePresent = card.SchedulePresent;
    FSettingsData = std::move(card.SettingsData);
    FSettingsPresent = card.SettingsPresent;
    FMusicEntries = std::move(card.MusicEntries);
    // The folder's own files belong to the list as loaded: they are not an
    // unsaved change of the user's.
    MergeMusicFolder();
    FSavedSchedules = FSchedules;
    FSavedSettings = FSettingsData;
    FSavedMusic = FMusicEntries;
    FKnownFiles = std::move(card.Files);
    for (int file = 0; file < CardFile::Count; ++file)
        FKnownPaths[file] = FilePath(file);
    if (card.SettingsPresent)
        SetTargetFirmware(card.SettingsLegacy ? TKv3FirmwareFormat::ffFebruary2026
                                              : TKv3FirmwareFormat::ffSeptember2026);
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

void TKv3Card::StoreZone(int day, int zone, const TScheduleItems& items)
{
    // Encoded into a copy: a refusal part-way through would otherwise leave
    // the day's image with its zone cleared and its CRC stale.
    TBytes image = FSchedules.at(day);
    if (image.size() != static_cast<std::size_t>(DayImageSize))
        image = NormalizeDayImage(image);
    EncodeZone(image, zone, items);
    FSchedules.at(day) = std::move(image);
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
