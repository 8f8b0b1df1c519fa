// The card's save path. A save is a plan first: every file's bytes are
// built and checked, and the questions asked, before the first file is
// written, so a refused file or a No leaves the card as it was. The files
// are then written in order; a write that fails part-way (a full or pulled
// card) stops there, and the message says which files were written.

#include "CardBackups.h"
#include "CardContent.h"
#include "CardQuestions.h"
#include "Kv3Card.h"

#include "device_files/SettingsFile.h"
#include "platform/FileCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>

using namespace Kv3Binary;

namespace {

const QString NothingWritten = QStringLiteral("Ничего не записано.");

QStringList PathsOf(const QList<TReplaceOutcome>& outcomes)
{
    QStringList paths;
    for (const TReplaceOutcome& outcome : outcomes)
        paths << outcome.FileName;
    return paths;
}

// The message of a write that failed part-way: which files were written and
// which not.
QString PartialWriteMessage(const TReplaceOutcome& failed, const QList<TReplaceOutcome>& written,
                            const QStringList& notWritten)
{
    QString message = failed.FailureText() + QStringLiteral("\r\n");
    if (written.isEmpty())
        message += NothingWritten;
    else
        message += QStringLiteral("Записаны: %1\r\nНе записаны: %2")
                       .arg(PathsOf(written).join(QStringLiteral(", ")), notWritten.join(QStringLiteral(", ")));
    const QString warning = CombinedWarning(written);
    if (!warning.isEmpty())
        message += QStringLiteral("\r\n\r\n") + warning;
    return message;
}

} // namespace

bool TKv3Card::SaveDays(const std::vector<int>& days)
{
    return SaveFiles(days, false);
}

bool TKv3Card::SaveSettings()
{
    return SaveFiles({CardFile::SettingsFile}, false);
}

bool TKv3Card::SaveMusicList()
{
    return SaveFiles({CardFile::MusicListFile}, false);
}

bool TKv3Card::SaveAll(const TShownZone& shown)
{
    if (FMusicProbe && !ConfirmSavingFindings(shown))
        return false;
    std::vector<int> files(CardFile::Count);
    for (int file = 0; file < CardFile::Count; ++file)
        files[file] = file;
    return SaveFiles(files, true);
}

bool TKv3Card::ConfirmSavingFindings(const TShownZone& shown)
{
    // The question lists this many errors at most.
    constexpr qsizetype ListedErrors = 10;
    QStringList errors;
    for (const TCardFinding& finding : CardCheck::CheckCard(*this, FMusicProbe, shown))
        if (finding.Severity == TFindingSeverity::Error)
            errors << CardCheck::ShownFindingLine(finding, FRootDir);
    if (errors.isEmpty())
        return true;
    const qsizetype unlisted = errors.size() - ListedErrors;
    if (unlisted > 0) {
        errors.resize(ListedErrors);
        errors << QStringLiteral("… и ещё %1").arg(unlisted);
    }
    return Questions.SaveDespiteErrors(
        QStringLiteral("Проверка карты нашла ошибки, с которыми контроллер будет работать неправильно:\r\n• ")
        + errors.join(QStringLiteral("\r\n• "))
        + QStringLiteral("\r\n\r\nСписок замечаний: «Файл» ▸ «Проверить карту» (F7)."));
}

bool TKv3Card::ConfirmWritingHere()
{
    if (!SavesElsewhere())
        return true;
    if (!Questions.Confirm(QStringLiteral("Карта загружена из папки:\r\n%1\r\n\r\n"
                                          "В строке «Папка» указана другая папка:\r\n%2\r\n\r\n"
                                          "Записать загруженную карту в эту папку? "
                                          "Её файлы расписания, настроек и списка музыки будут заменены.")
                               .arg(FLoadedRoot, FRootDir)))
        return false;
    // The card belongs to that folder now, its files as the user agreed to
    // replace them: a change made from now on is asked about again.
    FLoadedRoot = FRootDir;
    for (int file = 0; file < CardFile::Count; ++file) {
        FKnownPaths[file] = FilePath(file);
        FKnownFiles[file] = IdentityOnDisk(FKnownPaths[file], LargestSize(file));
    }
    return true;
}

TKv3Card::TPlannedFile TKv3Card::PlanFile(int file, const QDateTime& now) const
{
    TPlannedFile planned{file, FilePath(file), {}, {}, {}};
    // Only what is written carries the save-time stamp: the image in memory
    // takes it once the file is on the card. The settings' stamp is renewed
    // at every save, a day's when the day was changed.
    if (file == CardFile::MusicListFile) {
        TMusicEntries entries = FMusicEntries;
        ApplyMusicListWriteRules(entries);
        planned.Bytes = BuildMusicListFile(entries);
    } else if (file == CardFile::SettingsFile) {
        planned.Image = SettingsAsKept(FSettingsData);
        StampSaveTimeAt(planned.Image, 0, now);
        RestampSettingsImage(planned.Image);
        planned.Bytes = BuildSettingsFile(planned.Image, FTargetFirmware);
    } else if (Unsaved(file)) {
        planned.Image = NormalizeDayImage(FSchedules.at(file));
        StampSaveTimeAt(planned.Image, 0, now);
        RestampDayImage(planned.Image);
        planned.Bytes = BuildDayFile(planned.Image);
    } else {
        planned.Bytes = BuildDayFile(FSchedules.at(file));
    }
    return planned;
}

bool TKv3Card::SettleCardChanges(std::vector<TPlannedFile>& plan, std::vector<TReadFile>& readBack)
{
    QStringList overwritten;
    QStringList unreadable;
    std::vector<TPlannedFile> written;
    for (TPlannedFile& planned : plan) {
        const TFileIdentity& known = FKnownFiles[planned.File];
        const std::int64_t largest = LargestSize(planned.File);
        // A file at another place than it was read from (a folder made
        // since on a flat card) is a change when anything but the known
        // file lies there now: something the load never saw would be lost.
        const bool same = FKnownPaths[planned.File] == planned.Path
                              ? StillOnDisk(known, planned.Path, largest)
                              : !CardLayout::EntryPresent(planned.Path) || IdentityOnDisk(planned.Path, largest) == known;
        if (!same && planned.YieldsToCard) {
            // Nobody changed it here: the other program's change stays, and
            // the card takes it as a load would. One that cannot be taken
            // would be lost unseen, so it is asked about.
            try {
                readBack.push_back(ReadAsLoaded(FRootDir, planned.File, planned.Path));
                continue;
            } catch (const ECardFileError&) {
                unreadable << planned.Path;
            }
        } else if (!same) {
            overwritten << planned.Path;
        }
        written.push_back(std::move(planned));
    }
    plan = std::move(written);
    if (overwritten.isEmpty() && unreadable.isEmpty())
        return true;
    QStringList question;
    if (overwritten.size() == 1)
        question << QStringLiteral("Файл изменён на карте после загрузки: %1").arg(overwritten.first());
    else if (!overwritten.isEmpty())
        question << QStringLiteral("Файлы изменены на карте после загрузки: %1").arg(overwritten.join(QStringLiteral(", ")));
    if (unreadable.size() == 1)
        question << QStringLiteral("Файл изменён на карте после загрузки так, что редактор не может его прочитать: %1")
                        .arg(unreadable.first());
    else if (!unreadable.isEmpty())
        question << QStringLiteral("Файлы изменены на карте после загрузки так, что редактор не может их прочитать: %1")
                        .arg(unreadable.join(QStringLiteral(", ")));
    const bool several = overwritten.size() + unreadable.size() > 1;
    question << (several ? QStringLiteral("«Да» перезапишет их версиями редактора, и изменения, сделанные на карте, "
                                          "пропадут. Перезаписать?")
                         : QStringLiteral("«Да» перезапишет его версией редактора, и изменение, сделанное на карте, "
                                          "пропадёт. Перезаписать?"));
    return Questions.Confirm(question.join(QStringLiteral("\r\n")));
}

void TKv3Card::Written(TPlannedFile& planned)
{
    const int file = planned.File;
    FKnownPaths[file] = planned.Path;
    FKnownFiles[file] = IdentityOfContent(std::move(planned.Bytes));
    if (file == CardFile::MusicListFile) {
        if (planned.Entries)
            FMusicEntries = std::move(*planned.Entries);
        FSavedMusic = FMusicEntries;
        return;
    }
    if (file == CardFile::SettingsFile) {
        FSettingsData = std::move(planned.Image);
        FSavedSettings = FSettingsData;
        FSettingsPresent = true;
        return;
    }
    if (!planned.Image.empty()) {
        FSchedules[file] = std::move(planned.Image);
        FSavedSchedules[file] = FSchedules[file];
    }
    FSchedulePresent[file] = true;
}

bool TKv3Card::SaveFiles(const std::vector<int>& files, bool yieldUnchanged)
{
    RequireLoaded();
    FReadBackFiles.clear();
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<TPlannedFile> plan;
    for (int file : files) {
        try {
            plan.push_back(PlanFile(file, now));
            plan.back().YieldsToCard = yieldUnchanged && !Unsaved(file);
        } catch (const Exception& error) {
            throw Exception(QStringLiteral("Файл %1 не записан: %2\r\n%3")
                                .arg(FilePath(file), error.Message(), NothingWritten));
        }
    }
    return WritePlan(plan, TBackupRule::FirstSinceLoad);
}

void TKv3Card::SetBackups(const TCardBackups* backups)
{
    FBackups = backups;
}

bool TKv3Card::RestoreBackup(const QString& backup)
{
    RequireLoaded();
    FReadBackFiles.clear();
    // The backup's files are read whole first: the backup itself may be the
    // oldest one, which the backup made before writing removes.
    std::vector<TPlannedFile> plan;
    for (int file = 0; file < CardFile::Count; ++file) {
        const QString source = FilePathIn(backup, file);
        if (!CardLayout::EntryPresent(source))
            continue;
        TPlannedFile planned{file, FilePath(file), {}, {}, {}};
        try {
            ReadNamingFile(source, [&] {
                planned.Bytes = ReadFileBytes(source, LargestSize(file));
                if (file == CardFile::MusicListFile)
                    planned.Entries = ParseMusicList(planned.Bytes);
                else if (file == CardFile::SettingsFile)
                    planned.Image = NormalizeSettingsImage(planned.Bytes);
                else
                    planned.Image = CardRead::DayImageOf(planned.Bytes);
            });
        } catch (const ECardFileError& error) {
            throw Exception(QStringLiteral("Резервная копия не восстановлена: файл %1: %2\r\n%3")
                                .arg(error.FilePath(), error.Message(), NothingWritten));
        }
        plan.push_back(std::move(planned));
    }
    // The music files of a loudness change go back where the card has them
    // now, whatever the case of their names there.
    std::vector<TMusicCopy> music;
    const QString musicFolder = MusicFolder();
    for (const QString& name : TCardBackups::MusicFilesIn(backup))
        music.push_back({TCardBackups::MusicFilePath(backup, name), CardLayout::FindEntry(musicFolder, name)});
    if (plan.empty() && music.empty())
        throw Exception(QStringLiteral("В резервной копии %1 нет файлов карты.\r\n%2").arg(backup, NothingWritten));
    return WritePlan(plan, TBackupRule::Always, music, backup);
}

void TKv3Card::BackUpMusicFiles(const QStringList& names)
{
    RequireLoaded();
    if (!FBackups)
        throw Exception(QStringLiteral("Резервная копия карты не сделана: резервные копии не ведутся"));
    MakeBackup(names, QString());
    // The card's files are in it too: the next save needs no other.
    FBackedUpRoot = FRootDir;
}

TReplaceOutcome TKv3Card::ReplaceMusicFile(const QString& name, const QString& source)
{
    RequireLoaded();
    const QString target = CardLayout::FindEntry(MusicFolder(), name);
    if (const QString fault = CardLayout::OutwardLinkFault(FRootDir, target); !fault.isEmpty())
        return TReplaceOutcome::FailedWith(target, fault);
    return CopyFileReplacing(source, target);
}

void TKv3Card::MakeBackup(const QStringList& music, const QString& spared)
{
    QStringList leftOut;
    FBackups->Make(FRootDir, &leftOut, music, spared);
    if (!leftOut.isEmpty())
        emit BackupFailed(QStringLiteral("В резервную копию карты не вошли файлы больше допустимого размера "
                                         "(загрузка их тоже не принимает): %1")
                              .arg(leftOut.join(QStringLiteral(", "))));
}

void TKv3Card::BackUp(TBackupRule rule, const QStringList& music, const QString& spared)
{
    if (!FBackups || (rule == TBackupRule::FirstSinceLoad && FBackedUpRoot == FRootDir))
        return;
    // Tried once per load: a backup that failed warns once, not at every
    // save.
    FBackedUpRoot = FRootDir;
    try {
        MakeBackup(music, spared);
    } catch (const Exception& error) {
        emit BackupFailed(error.Message() + QStringLiteral("\r\nФайлы карты записываются без резервной копии."));
    }
}

bool TKv3Card::WritePlan(std::vector<TPlannedFile>& plan, TBackupRule rule, const std::vector<TMusicCopy>& music,
                         const QString& spared)
{
    QStringList targets;
    for (const TPlannedFile& planned : plan)
        targets << planned.Path;
    QStringList replacedMusic;
    for (const TMusicCopy& copy : music) {
        targets << copy.Target;
        if (CardLayout::EntryPresent(copy.Target))
            replacedMusic << QFileInfo(copy.Target).fileName();
    }
    for (const QString& target : targets)
        if (const QString fault = CardLayout::OutwardLinkFault(FRootDir, target); !fault.isEmpty())
            throw Exception(QStringLiteral("Файл %1 не записан: %2\r\n%3").arg(target, fault, NothingWritten));
    std::vector<TReadFile> readBack;
    if (!ConfirmWritingHere() || !SettleCardChanges(plan, readBack))
        return false;
    // The music files about to be replaced are kept too.
    BackUp(rule, replacedMusic, spared);
    // What the card holds now, in place of what this card would have
    // written over it.
    for (TReadFile& read : readBack) {
        FReadBackFiles.push_back(read.File);
        TakeReadFile(read, FilePath(read.File));
    }

    ++FSaveCount;
    QList<TReplaceOutcome> written;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        TPlannedFile& planned = plan[i];
        const QString folder = QFileInfo(planned.Path).absolutePath();
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
        const TReplaceOutcome outcome = WriteFileBytes(planned.Path, planned.Bytes);
        if (!outcome.InPlace())
            throw Exception(PartialWriteMessage(outcome, written, targets.mid(qsizetype(i))));
        Written(planned);
        written << outcome;
    }
    for (std::size_t i = 0; i < music.size(); ++i) {
        const QString folder = QFileInfo(music[i].Target).absolutePath();
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
        const TReplaceOutcome outcome = CopyFileReplacing(music[i].Source, music[i].Target);
        if (!outcome.InPlace())
            throw Exception(PartialWriteMessage(outcome, written, targets.mid(qsizetype(plan.size() + i))));
        written << outcome;
    }
    const QString warning = CombinedWarning(written);
    if (!warning.isEmpty())
        emit DurabilityUnconfirmed(warning);
    return true;
}
