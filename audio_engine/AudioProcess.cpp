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
// its own library path; the editor's own environment stays untouched.
QStringList ToolEnvironment(const QString& toolFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString inherited = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       inherited.isEmpty() ? toolFolder : toolFolder + QLatin1Char(':') + inherited);
    return environment.toStringList();
}

} // namespace

void TAudioProcess::Start(const QString& tool, const QStringList& arguments, const QString& logFile,
                          TPriority priority)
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
