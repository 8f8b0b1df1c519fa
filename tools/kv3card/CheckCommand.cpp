// kv3card check ROOT: loads a card folder the way the editor does and lists
// every problem the controller or the editor would stumble over, one line
// each: the path relative to ROOT, a colon, and the message.

#include "CardCommand.h"
#include "CardValues.h"

#include "card/CardLayout.h"
#include "device_files/DayFile.h"
#include "device_files/DaySchedule.h"
#include "device_files/MusicList.h"
#include "device_files/MusicName.h"
#include "device_files/ScheduleZone.h"
#include "device_files/SettingsFile.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Kv3Card {

using namespace Kv3Binary;

namespace {

// A stop event plays nothing, whatever name its record still holds; the
// editor shows it as "Остановить" and never the name.
bool PlaysMusic(const TScheduleJob& job)
{
    return !job.Music.isEmpty() && job.MediaType != 3;
}

bool IsMusicFile(const QString& name)
{
    const QString key = FileNameKey(name);
    return key.endsWith(".mp3") || key.endsWith(".wav");
}

class TCardCheck
{
public:
    explicit TCardCheck(const QDir& root) : FRoot(root) {}

    int Run()
    {
        // The files the editor would load, wherever and however spelt they lie.
        const QString root = FRoot.path();
        for (const CardLayout::TCaseConflict& conflict : CardLayout::CaseConflicts(root))
            Report(conflict.Other, "на карте FAT это тот же файл, что и " + FRoot.relativeFilePath(conflict.Used)
                                       + ", проверяется только он");
        for (const QString& folder : CardLayout::CardFolders(root))
            for (const QString& name : StaleTemporaries(folder))
                Report(JoinPath(folder, name), "остаток прерванной записи, редактор удалит его при загрузке карты");
        ScanMusicFolder(CardLayout::MusicFolder(root));
        for (int day = 0; day < CardLayout::DayCount; ++day)
            CheckDay(CardLayout::DayFilePath(root, day));
        CheckSettings(CardLayout::SettingsFilePath(root));
        CheckMusicList(CardLayout::MusicListPath(root));
        for (const QString& line : FMusicFolderProblems)
            Report(line);
        return FProblems == 0 ? ExitOk : ExitProblems;
    }

private:
    void Report(const QString& line)
    {
        PrintLine(line);
        ++FProblems;
    }

    void Report(const QString& path, const QString& message)
    {
        Report(FRoot.relativeFilePath(path) + ": " + message);
    }

    void ScanMusicFolder(const QString& path)
    {
        const QDir folder(path);
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            FMusicNames.insert(FileNameKey(file.fileName()));
            const QString problem = IsMusicFile(file.fileName()) ? MusicNameProblem(file.fileName()) : QString();
            if (!problem.isEmpty())
                FMusicFolderProblems << VisibleName(FRoot.relativeFilePath(file.filePath())) + ": " + problem;
        }
    }

    void CheckDay(const QString& path)
    {
        if (!CardLayout::EntryPresent(path))
            return;  // the editor shows a missing day as an empty one
        TBytes image;
        try {
            image = NormalizeDayImage(ReadFileBytes(path, DayImageSize));
        } catch (const Exception& e) {
            Report(path, e.Message());
            return;
        }
        try {
            BuildDayFile(image);  // validates a copy, exactly as saving would
        } catch (const Exception& e) {
            Report(path, e.Message());
        }
        CheckScheduledMusic(path, image);
    }

    void CheckScheduledMusic(const QString& path, const TBytes& image)
    {
        QStringList missing;
        for (int zone = 0; zone < ZoneCount; ++zone) {
            TScheduleItems items;
            try {
                items = DecodeZone(image, zone);
            } catch (const Exception&) {
                continue;  // a zone too broken to decode has failed validation above
            }
            for (const TScheduleItem& item : items)
                for (const TScheduleJob* job : {&item.StartJob, item.IsLesson ? &item.EndJob : nullptr})
                    // A name the rule refuses has failed validation above.
                    if (job && PlaysMusic(*job) && MusicNameFault(job->Music).isEmpty()
                        && !FMusicNames.contains(FileNameKey(job->Music)) && !missing.contains(job->Music))
                        missing << job->Music;
        }
        for (const QString& name : missing)
            Report(path, "Музыка отсутствует в KV_MUSIC: " + name);
    }

    void CheckSettings(const QString& path)
    {
        if (!CardLayout::EntryPresent(path))
            return;  // the editor starts from default settings
        try {
            NormalizeSettingsImage(ReadFileBytes(path, SettingsImageSize));
        } catch (const Exception& e) {
            Report(path, e.Message());
        }
    }

    void CheckMusicList(const QString& path)
    {
        TMusicEntries entries;
        try {
            entries = ReadMusicListFile(path);
        } catch (const Exception& e) {
            Report(path, e.Message());
            return;
        }
        for (const TMusicEntry& entry : entries) {
            const QString problem = MusicNameProblem(entry.FileName);
            if (!problem.isEmpty())
                Report(path, problem + ": " + VisibleName(entry.FileName));
        }
    }

    QDir FRoot;
    QSet<QString> FMusicNames;  // FileNameKey of each name in KV_MUSIC
    QStringList FMusicFolderProblems;
    int FProblems = 0;
};

} // namespace

int RunCheckCommand(const QStringList& arguments)
{
    if (arguments.size() != 1)
        throw EUsageError("expected one card folder");
    const QFileInfo root(arguments.first());
    if (!root.isDir()) {
        PrintError(arguments.first(), "Корневая папка не существует");
        return ExitUsage;
    }
    return TCardCheck(QDir(root.absoluteFilePath())).Run();
}

} // namespace Kv3Card
