// kv3card check ROOT: loads a card folder the way the editor does and lists
// every problem the controller or the editor would stumble over, one line
// each: the path relative to ROOT, a colon, and the message.

#include "CardCommand.h"
#include "CardValues.h"

#include "device_files/DayFile.h"
#include "device_files/DaySchedule.h"
#include "device_files/MusicList.h"
#include "device_files/ScheduleZone.h"
#include "device_files/SettingsFile.h"
#include "device_files/ValueText.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Kv3Card {

using namespace Kv3Binary;

namespace {

constexpr int DayCount = 8;

// A card keeps its files in KV_SCHED and KV_SETNG, but older cards hold them
// flat in the root; the editor falls back to the root only when the
// sub-folder is missing and the root holds the first file of its kind.
QString FileFolder(const QDir& root, const QString& folder, const QString& firstFile)
{
    if (!QFileInfo(root.filePath(folder)).isDir() && QFileInfo(root.filePath(firstFile)).isFile())
        return root.path();
    return root.filePath(folder);
}

// A stop event plays nothing, whatever name its record still holds; the
// editor shows it as "Остановить" and never the name.
bool PlaysMusic(const TScheduleJob& job)
{
    return !job.Music.isEmpty() && job.MediaType != 3;
}

bool IsMusicFile(const QString& name)
{
    const QString lower = LowerAscii(name);
    return lower.endsWith(".mp3") || lower.endsWith(".wav");
}

class TCardCheck
{
public:
    explicit TCardCheck(const QDir& root) : FRoot(root) {}

    int Run()
    {
        ScanMusicFolder();
        const QString scheduleFolder = FileFolder(FRoot, "KV_SCHED", "DAY0.BIN");
        for (int day = 0; day < DayCount; ++day)
            CheckDay(QDir(scheduleFolder).filePath(QString("DAY%1.BIN").arg(day)));
        CheckSettings(QDir(FileFolder(FRoot, "KV_SETNG", "STNG.BIN")).filePath("STNG.BIN"));
        CheckMusicList(FRoot.filePath("MUSIC.TXT"));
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

    void ScanMusicFolder()
    {
        const QDir folder(FRoot.filePath("KV_MUSIC"));
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            FMusicNames.insert(LowerAscii(file.fileName()));
            const QString problem = IsMusicFile(file.fileName()) ? MusicNameProblem(file.fileName()) : QString();
            if (!problem.isEmpty())
                FMusicFolderProblems << FRoot.relativeFilePath(file.filePath()) + ": " + problem;
        }
    }

    void CheckDay(const QString& path)
    {
        if (!QFileInfo::exists(path))
            return;  // the editor shows a missing day as an empty one
        TBytes image;
        try {
            image = NormalizeDayImage(ReadFileBytes(path));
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
                    if (job && PlaysMusic(*job) && !FMusicNames.contains(LowerAscii(job->Music))
                        && !missing.contains(job->Music))
                        missing << job->Music;
        }
        for (const QString& name : missing)
            Report(path, "Музыка отсутствует в KV_MUSIC: " + name);
    }

    void CheckSettings(const QString& path)
    {
        if (!QFileInfo::exists(path))
            return;  // the editor starts from default settings
        try {
            NormalizeSettingsImage(ReadFileBytes(path));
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
                Report(path, problem + ": " + entry.FileName);
        }
    }

    QDir FRoot;
    QSet<QString> FMusicNames;  // names in KV_MUSIC, Latin letters lowered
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
