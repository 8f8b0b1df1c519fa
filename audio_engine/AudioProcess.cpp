#include "AudioProcess.h"

#include "AudioError.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

// How much nicer than the editor the child runs, so that decoding never
// makes the user interface stutter.
constexpr int ToolNiceness = 5;

// The child finds the FFmpeg libraries unpacked beside the program through
// its own library path, and gets nothing else of the editor's environment
// but the search path and the locale: FFREPORT, for one, would make it
// write a report file wherever it names, and the loader's variables would
// choose its libraries.
QStringList ToolEnvironment(const QString& toolFolder)
{
    QStringList environment{QStringLiteral("LD_LIBRARY_PATH=") + toolFolder};
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const QString& name : inherited.keys())
        if (name == QLatin1String("PATH") || name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE")
            || name.startsWith(QLatin1String("LC_")))
            environment << name + QLatin1Char('=') + inherited.value(name);
    return environment;
}

} // namespace

void TAudioProcess::Start(const QString& tool, const QStringList& arguments, const QString& logFile,
                          TPriority priority, const std::vector<int>& descriptors)
{
    if (FChild.Owned())
        throw EAudioError(QStringLiteral("Обработка уже выполняется"));
    const QFileInfo toolInfo(tool);
    if (!toolInfo.isFile())
        throw EAudioError(QStringLiteral("Не найден FFmpeg: ") + tool);
    CheckedArgument(tool);
    // The loader splits its library path at ':' and ';' and expands '$'
    // tokens in it: in the tool folder they would make ffmpeg load its
    // libraries from some other folder.
    static const QRegularExpression loaderSyntax(QStringLiteral("[:;$]"));
    // The folder is the work folder in the temporary directory: say so, the
    // audio file is not at fault.
    if (toolInfo.absolutePath().contains(loaderSyntax))
        throw EAudioError(QStringLiteral("FFmpeg не может работать из папки %1: в её пути есть «:», «;» или «$» "
                                         "(папку временных файлов задаёт TMPDIR)")
                              .arg(toolInfo.absolutePath()));

    TChildProcessSetup setup;
    setup.Program = toolInfo.absoluteFilePath();
    setup.Arguments = FixedArguments + arguments;
    setup.WorkingDirectory = toolInfo.absolutePath();
    setup.Environment = ToolEnvironment(toolInfo.absolutePath());
    setup.InputFile = QStringLiteral("/dev/null");
    setup.OutputFile = logFile;
    setup.NiceIncrement = priority == TPriority::Background ? ToolNiceness : 0;
    setup.Descriptors = descriptors;
    FChild.Start(setup);
}

bool TAudioProcess::Poll(uint32_t& exitCode)
{
    return FChild.TryFinish(exitCode);
}

void TAudioProcess::Cancel()
{
    FChild.Kill();
}

const QString& CheckedArgument(const QString& path)
{
    if (path.contains(QLatin1Char('"')) || path.contains(QChar(0)))
        throw EAudioError(QStringLiteral("Недопустимый путь к файлу"));
    return path;
}

QString QuoteArgument(const QString& path)
{
    return QLatin1Char('"') + CheckedArgument(path) + QLatin1Char('"');
}

QString PinnedAudioFormat(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mp3") || suffix == QLatin1String("wav") ? suffix : QString();
}

QStringList SavedAudioEncoding(const QString& fileName)
{
    if (fileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive))
        return {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("192k"),
                QStringLiteral("-id3v2_version"), QStringLiteral("3")};
    return {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
}

QStringList AudioFileInput(const QString& path)
{
    const QString format = PinnedAudioFormat(path);
    if (!format.isEmpty())
        return {QStringLiteral("-f"), format, QStringLiteral("-i"), CheckedArgument(path)};
    return {QStringLiteral("-format_whitelist"), QStringLiteral("mp3,wav"), QStringLiteral("-i"), CheckedArgument(path)};
}
