// Rendering a fragment of the loaded document with ffmpeg: for preview into
// the work folder, or for saving beside its target, which it replaces only
// once rendering has succeeded.
#include "AudioDocument.h"

#include "AudioError.h"
#include "AudioTimeText.h"
#include "platform/FileNames.h"
#include "platform/Paths.h"
#include "platform/FileReplace.h"
#include "platform/SystemError.h"

#include <QFileInfo>

namespace {

// Moves the rendered file into place in one rename, with the file and then
// the folder flushed: the target is often a memory card that is pulled out
// right after saving. Without permission to overwrite, a target that
// appeared meanwhile is never replaced. A folder that cannot be flushed
// leaves the file in place: that is an unconfirmed save, not a failed one.
TReplaceOutcome MoveIntoPlace(const QString& from, const QString& to, bool overwrite)
{
    if (const int error = SyncFile(from))
        throw SystemError(error, QStringLiteral("Не удалось сохранить %1").arg(from));
    const TReplaceOutcome outcome =
        RenameIntoPlace(from, to, overwrite ? TReplaceMode::Overwrite : TReplaceMode::KeepExisting);
    if (!outcome.InPlace())
        throw SystemError(outcome.Error, QStringLiteral("Не удалось сохранить %1").arg(to));
    return outcome;
}

} // namespace

void TAudioDocument::ValidateRange(int64_t startMs, int64_t endMs, int32_t fadeInMs, int32_t fadeOutMs) const
{
    if (FPCM.isEmpty())
        throw EAudioError(QStringLiteral("Сначала откройте звуковой файл"));
    if (startMs < 0 || endMs > FDuration || endMs <= startMs)
        throw EAudioError(QStringLiteral("Начало должно быть раньше конца, в пределах дорожки"));
    if (fadeInMs < 0 || fadeOutMs < 0 || int64_t(fadeInMs) + fadeOutMs > endMs - startMs)
        throw EAudioError(QStringLiteral("Сумма нарастания и затухания не должна превышать длину фрагмента"));
}

void TAudioDocument::StartFragment(int64_t startMs, int64_t endMs, int32_t fadeInMs, int32_t fadeOutMs)
{
    ValidateRange(startMs, endMs, fadeInMs, fadeOutMs);
    // atrim keeps [start_sample, end_sample); the timestamps are reset before
    // the fades so that their start times count from the fragment start.
    QString filter = QStringLiteral("atrim=start_sample=%1:end_sample=%2,asetpts=PTS-STARTPTS")
                         .arg(MsToFrames(startMs))
                         .arg(MsToFrames(endMs));
    if (fadeInMs > 0)
        filter += QStringLiteral(",afade=t=in:st=0:d=") + FormatSeconds(fadeInMs);
    if (fadeOutMs > 0)
        filter += QStringLiteral(",afade=t=out:st=") + FormatSeconds(endMs - startMs - fadeOutMs)
                  + QStringLiteral(":d=") + FormatSeconds(fadeOutMs);
    if (FLoudnessTarget)
        StartFragmentMeasure(filter);
    else
        StartRender(filter);
}

QStringList TAudioDocument::PcmInput() const
{
    return {QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("44100"),
            QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-i"), CheckedArgument(FPCM)};
}

void TAudioDocument::StartRender(const QString& filter)
{
    // An evened preview is played as it was rendered: raw PCM, as the
    // engine plays every file.
    const QStringList codec =
        FPending.endsWith(QStringLiteral(".pcm"))
            ? QStringList{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("s16le")}
            : SavedAudioEncoding(FPending);
    // "-n" refuses to overwrite anything, except in a save: it renders into
    // the hidden file it claimed itself.
    const bool claimed = !FSaveTemp.Path().isEmpty();
    QStringList arguments{claimed ? QStringLiteral("-y") : QStringLiteral("-n")};
    arguments += PcmInput();
    arguments << QStringLiteral("-af") << CheckedArgument(filter) << QStringLiteral("-map_metadata")
              << QStringLiteral("-1");
    arguments += codec;
    arguments += CheckedArgument(FPending);
    FProcess->Start(EnsureTool(), arguments, FLog);
}

void TAudioDocument::Preview(int64_t startMs, int64_t endMs, int32_t fadeInMs, int32_t fadeOutMs)
{
    if (FOperation != aoNone)
        throw EAudioError(QStringLiteral("Дождитесь окончания обработки"));
    EnsureWorkFolder();
    FPending = MakeWorkFileName(FFolder, FLoudnessTarget ? QStringLiteral(".pcm") : QStringLiteral(".wav"));
    try {
        StartFragment(startMs, endMs, fadeInMs, fadeOutMs);
    } catch (...) {
        Cancel();
        throw;
    }
    FOperation = aoPreview;
}

void TAudioDocument::RefuseSource(const QString& fileName) const
{
    if (SamePath(QFileInfo(fileName).absoluteFilePath(), FSource))
        throw EAudioError(QStringLiteral("Выберите новое имя: исходный файл не перезаписывается"));
}

void TAudioDocument::SaveFragment(const QString& fileName, int64_t startMs, int64_t endMs,
                                  int32_t fadeInMs, int32_t fadeOutMs, bool overwrite)
{
    if (FOperation != aoNone)
        throw EAudioError(QStringLiteral("Дождитесь окончания обработки"));
    const QFileInfo target(fileName);
    FDestination = target.absoluteFilePath();
    RefuseSource(FDestination);
    const QString name = target.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : FileNameKey(name.mid(dot));
    if (ext != QStringLiteral(".mp3") && ext != QStringLiteral(".wav"))
        throw EAudioError(QStringLiteral("Сохранение поддерживается в MP3 или WAV"));
    if (!QFileInfo(target.absolutePath()).isDir())
        throw EAudioError(QStringLiteral("Папка сохранения не существует"));
    // Through a link the file it names is replaced, as every save does; a
    // folder, FIFO or device is never replaced.
    if (const int error = ResolveSaveTarget(FDestination, FDestination))
        throw EAudioError(QStringLiteral("Не удалось сохранить %1: %2").arg(fileName, ReplaceErrorText(error)));
    if (QFileInfo::exists(FDestination) && !overwrite)
        throw EAudioError(QStringLiteral("Файл уже существует"));
    FOverwrite = overwrite;
    // A hidden name beside the target, so that a render cut short never
    // shows up in the music folder.
    if (const int error = FSaveTemp.Create(FDestination, ext))
        throw SystemError(error, QStringLiteral("Не удалось сохранить %1").arg(fileName));
    FSaveTemp.Close();  // ffmpeg writes it by its name; the lock stays held
    FPending = FSaveTemp.Path();
    try {
        StartFragment(startMs, endMs, fadeInMs, fadeOutMs);
    } catch (...) {
        Cancel();
        throw;
    }
    FOperation = aoSave;
}

void TAudioDocument::CompleteRender()
{
    if (FOperation == aoPreview) {
        if (!FPreview.isEmpty())
            QFile::remove(FPreview);
        FPreview = FPending;
    } else {
        FSaveOutcome = MoveIntoPlace(FPending, FDestination, FOverwrite);
        FSaveTemp.Renamed();
    }
}
