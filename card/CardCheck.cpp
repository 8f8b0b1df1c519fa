#include "CardCheck.h"

#include "CardLayout.h"
#include "Kv3Card.h"
#include "MusicFiles.h"
#include "ScheduleSense.h"

#include "device_files/DayFile.h"
#include "device_files/DaySchedule.h"
#include "device_files/MusicName.h"
#include "device_files/SettingsFile.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Kv3Binary;

namespace CardCheck {
namespace {

// The controller plays a row's music from KV_MUSIC unless the row stops
// playback or names a file of its own Flash memory, which no card holds.
bool LiesInMusicFolder(std::int32_t media)
{
    return media != Media::Flash && media != Media::Stop;
}

class TChecker
{
public:
    TChecker(const QString& root, const TMusicProbe& playable) : Root(root), Playable(playable) {}

    TCardFindings Findings;

    // Names a FAT card could not hold side by side, and what interrupted
    // saves left: facts of the folders, whatever the card holds in memory.
    void CheckFolders()
    {
        for (const CardLayout::TCaseConflict& conflict : CardLayout::CaseConflicts(Root))
            Add(TFindingSeverity::Warning, conflict.Other,
                QStringLiteral("на карте FAT это тот же файл, что и %1, проверяется только он")
                    .arg(QDir(Root).relativeFilePath(conflict.Used)));
        for (const QString& folder : CardLayout::CardFolders(Root))
            for (const QString& name : StaleTemporaries(folder))
                Add(TFindingSeverity::Warning, JoinPath(folder, name),
                    QStringLiteral("остаток прерванной записи, редактор удалит его при загрузке карты"));
        // A card file the load refuses and no save writes through; its
        // content is no card's.
        QStringList cardFiles;
        for (int day = 0; day < CardLayout::DayCount; ++day)
            cardFiles << CardLayout::DayFilePath(Root, day);
        cardFiles << CardLayout::SettingsFilePath(Root) << CardLayout::MusicListPath(Root) << CardLayout::MusicFolder(Root);
        // A schedule or settings folder that is no folder (a FIFO, a file)
        // hides every file of it: no day can be read or written.
        for (const QString& folder : {CardLayout::ScheduleFolder(Root), CardLayout::SettingsFolder(Root)})
            if (folder != Root && CardLayout::EntryPresent(folder) && !QFileInfo(folder).isDir())
                Add(TFindingSeverity::Error, folder,
                    QStringLiteral("это не папка (канал, устройство или файл): файлы в ней не прочитать и не записать"));
        for (const QString& path : cardFiles) {
            const QString fault = CardLayout::EntryPresent(path) ? CardLayout::OutwardLinkFault(Root, path) : QString();
            if (fault.isEmpty())
                continue;
            // Music is only read from there; the other files the load refuses.
            const bool musicFolder = path == cardFiles.last();
            Add(musicFolder ? TFindingSeverity::Warning : TFindingSeverity::Error, path, fault);
            OutwardPaths << path;
        }
    }

    void ListMusicFolder()
    {
        MusicFolder = CardLayout::MusicFolder(Root);
        const MusicFiles::TMusicFolderListing listing = MusicFiles::ListMusicFolder(MusicFolder);
        for (const QString& name : listing.Links) {
            const QString fault = CardLayout::OutwardLinkFault(Root, JoinPath(MusicFolder, name));
            if (!fault.isEmpty() && !OutwardPaths.contains(MusicFolder))
                MusicFolderFindings << Finding(TFindingSeverity::Warning, JoinPath(MusicFolder, name), fault);
        }
        for (const QString& shown : listing.Undecodable)
            MusicFolderFindings << Finding(TFindingSeverity::Warning, JoinPath(MusicFolder, shown),
                                           QStringLiteral("имя файла не в кодировке системы (UTF-8): редактор его не видит, "
                                                          "переименуйте файл"));
        for (const QString& name : listing.Names) {
            FolderFiles.insert(FileNameKey(name), name);
            const QString problem = MusicNameProblem(name);
            if (!problem.isEmpty())
                MusicFolderFindings << Finding(TFindingSeverity::Warning, JoinPath(MusicFolder, name), problem);
        }
    }

    // A day file as a load reads it; a file that cannot be read is no day.
    void CheckDayFile(int day)
    {
        const QString path = CardLayout::DayFilePath(Root, day);
        if (!CardLayout::EntryPresent(path) || OutwardPaths.contains(path))
            return;  // the editor shows a missing day as an empty one
        TBytes image;
        try {
            image = NormalizeDayImage(ReadFileBytes(path, DayImageSize));
        } catch (const Exception& e) {
            Add(TFindingSeverity::Error, path, e.Message(), day);
            return;
        }
        CheckDayImage(day, path, image);
    }

    void CheckDayImage(int day, const QString& path, const TBytes& bytes, const TShownZone& shown = {})
    {
        // The image and its checksum over 110 KB are checked once, not once
        // for the validation and again for every zone decoded.
        TBytes image;
        try {
            image = NormalizeDayImage(bytes);
        } catch (const Exception& e) {
            Add(TFindingSeverity::Error, path, e.Message(), day);
            return;  // no zone of it decodes
        }
        bool valid = true;
        try {
            TBytes work = image;  // validates a copy, exactly as saving would
            ValidateDayImage(work);
        } catch (const Exception& e) {
            Add(TFindingSeverity::Error, path, e.Message(), day);
            valid = false;
        }
        for (int zone = 0; zone < ZoneCount; ++zone) {
            TScheduleItems items;
            // Numbered in the order the card keeps them, which is the
            // grid's after a load, unless the zone is shown otherwise.
            std::vector<int> rows;
            if (day == shown.Day && zone == shown.Zone) {
                items = shown.Items;
                rows = shown.Rows;
                if (!shown.Refusal.isEmpty()) {
                    TCardFinding finding = Finding(TFindingSeverity::Error, path,
                                                   QStringLiteral("Зону не записать на карту: %1 (зона %2)")
                                                       .arg(shown.Refusal)
                                                       .arg(zone + 1));
                    finding.Day = day;
                    finding.Zone = zone;
                    Findings << finding;
                }
            } else {
                try {
                    items = DecodeNormalizedZone(image, zone);
                } catch (const Exception&) {
                    continue;  // a zone too broken to decode has failed validation above
                }
            }
            for (std::size_t i = rows.size(); i < items.size(); ++i)
                rows.push_back(int(i) + 1);
            CheckRowMusic(day, path, zone, items, rows);
            // Times that do not validate are no times to reason about.
            if (valid)
                for (TCardFinding finding : ScheduleSense::ZoneFindings(items, zone, rows)) {
                    finding.File = path;
                    finding.Day = day;
                    Findings << finding;
                }
        }
    }

    void CheckSettingsFile()
    {
        const QString path = CardLayout::SettingsFilePath(Root);
        if (!CardLayout::EntryPresent(path) || OutwardPaths.contains(path))
            return;  // the editor starts from default settings
        try {
            CheckSettingsImage(path, ReadFileBytes(path, SettingsImageSize));
        } catch (const Exception& e) {
            Add(TFindingSeverity::Error, path, e.Message());
        }
    }

    void CheckSettingsImage(const QString& path, const TBytes& bytes)
    {
        try {
            NormalizeSettingsImage(bytes);
        } catch (const Exception& e) {
            Add(TFindingSeverity::Error, path, e.Message());
        }
    }

    void CheckMusicListFile()
    {
        const QString path = CardLayout::MusicListPath(Root);
        if (OutwardPaths.contains(path))
            return;
        TMusicEntries entries;
        try {
            entries = ReadMusicListFile(path);
        } catch (const Exception& e) {
            Add(TFindingSeverity::Error, path, e.Message());
            return;
        }
        CheckMusicEntries(path, entries);
    }

    void CheckMusicEntries(const QString& path, const TMusicEntries& entries)
    {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TMusicEntry& entry = entries[i];
            const int row = int(i) + 1;
            const QString problem = MusicNameProblem(entry.FileName);
            if (!problem.isEmpty())
                Findings << Finding(TFindingSeverity::Error, path, problem + QStringLiteral(": ") + VisibleName(entry.FileName),
                                    row);
            else if (LiesInMusicFolder(entry.MediaType) && !FolderFiles.contains(FileNameKey(entry.FileName)))
                Findings << Finding(TFindingSeverity::Warning, path,
                                    QStringLiteral("Файла из списка нет в KV_MUSIC: %1 (строка %2)")
                                        .arg(entry.FileName)
                                        .arg(row),
                                    row);
        }
    }

    // Reported last: they concern files, not what the card's files say.
    void AddMusicFolderFindings()
    {
        Findings << MusicFolderFindings;
    }

private:
    static TCardFinding Finding(TFindingSeverity severity, const QString& file, const QString& text, int row = 0)
    {
        return {.Severity = severity, .Text = text, .File = file, .Row = row};
    }

    void Add(TFindingSeverity severity, const QString& file, const QString& text, int day = -1)
    {
        Findings << Finding(severity, file, text);
        Findings.last().Day = day;
    }

    void CheckRowMusic(int day, const QString& path, int zone, const TScheduleItems& items, const std::vector<int>& rows)
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const TScheduleItem& item = items[i];
            const int row = rows[i];
            for (const TScheduleJob* job : {&item.StartJob, item.IsLesson ? &item.EndJob : nullptr}) {
                // A name the rule refuses has failed validation.
                if (!job || job->Music.isEmpty() || !LiesInMusicFolder(job->MediaType)
                    || !MusicNameFault(job->Music).isEmpty())
                    continue;
                QString problem;
                const auto file = FolderFiles.constFind(FileNameKey(job->Music));
                if (file == FolderFiles.cend())
                    problem = QStringLiteral("Музыка отсутствует в KV_MUSIC: ");
                else if (!IsPlayable(file.value()))
                    problem = QStringLiteral("Музыку не воспроизвести (файл повреждён или не MP3/WAV): ");
                if (problem.isEmpty())
                    continue;
                TCardFinding finding =
                    Finding(TFindingSeverity::Error, path,
                            problem + job->Music + QLatin1Char(' ') + ScheduleSense::RowPlace(zone, row), row);
                finding.Day = day;
                finding.Zone = zone;
                Findings << finding;
            }
        }
    }

    // Each file is looked into once, however many rows name it.
    bool IsPlayable(const QString& name)
    {
        const auto known = PlayableFiles.constFind(name);
        if (known != PlayableFiles.cend())
            return known.value();
        const bool playable = Playable(JoinPath(MusicFolder, name));
        PlayableFiles.insert(name, playable);
        return playable;
    }

    QString Root;
    const TMusicProbe& Playable;
    QString MusicFolder;
    // The music folder's files by FileNameKey: how the card tells them apart.
    QHash<QString, QString> FolderFiles;
    QHash<QString, bool> PlayableFiles;
    TCardFindings MusicFolderFindings;
    // Card files and the music folder that lead out of the card.
    QSet<QString> OutwardPaths;
};

} // namespace

TCardFindings CheckFolder(const QString& root, const TMusicProbe& playable)
{
    TChecker checker(root, playable);
    checker.CheckFolders();
    checker.ListMusicFolder();
    for (int day = 0; day < CardLayout::DayCount; ++day)
        checker.CheckDayFile(day);
    checker.CheckSettingsFile();
    checker.CheckMusicListFile();
    checker.AddMusicFolderFindings();
    return checker.Findings;
}

TCardFindings CheckCard(const TKv3Card& card, const TMusicProbe& playable, const TShownZone& shown)
{
    TChecker checker(card.RootDir(), playable);
    checker.CheckFolders();
    checker.ListMusicFolder();
    for (int day = 0; day < CardLayout::DayCount; ++day)
        checker.CheckDayImage(day, card.DayFilePath(day), card.Schedule(day), shown);
    checker.CheckSettingsImage(card.SettingsFilePath(), card.SettingsData());
    checker.CheckMusicEntries(card.MusicListPath(), card.MusicEntries());
    checker.AddMusicFolderFindings();
    return checker.Findings;
}

QString FindingLine(const TCardFinding& finding, const QString& root)
{
    return VisibleName(QDir(root).relativeFilePath(finding.File)) + QStringLiteral(": ") + finding.Text;
}

QString ShownFindingLine(const TCardFinding& finding, const QString& root)
{
    if (finding.Day < 0)
        return FindingLine(finding, root);
    return CardLayout::DayCaption(finding.Day) + QStringLiteral(": ") + finding.Text;
}

int ErrorCount(const TCardFindings& findings)
{
    return int(std::count_if(findings.cbegin(), findings.cend(), [](const TCardFinding& finding) {
        return finding.Severity == TFindingSeverity::Error;
    }));
}

} // namespace CardCheck
