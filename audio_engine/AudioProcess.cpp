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

void TAudioProcess::Start(const QString& tool, const QStringList& arguments, const QString& logFile)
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
    if (toolInfo.absolutePath().contains(loaderSyntax))
        throw EAudioError(QStringLiteral("Недопустимый путь к файлу"));

    TChildProcessSetup setup;
    setup.Program = toolInfo.absoluteFilePath();
    setup.Arguments = FixedArguments + arguments;
    setup.WorkingDirectory = toolInfo.absolutePath();
    setup.Environment = ToolEnvironment(toolInfo.absolutePath());
    setup.InputFile = QStringLiteral("/dev/null");
    setup.OutputFile = logFile;
    setup.NiceIncrement = ToolNiceness;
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

QString FormatSeconds(int64_t ms)
{
    return QString::asprintf("%lld.%.3d", static_cast<long long>(ms / 1000), int(ms % 1000));
}

QString FormatAudioTime(int64_t ms)
{
    return QString::asprintf("%.2lld:%.2d:%.2d.%.3d", static_cast<long long>(ms / 3600000),
                             int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
}

bool TryParseAudioTime(const QString& text, int64_t& ms)
{
    ms = 0;
    if (text.size() != 12)
        return false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = text.at(i);
        const bool ok = i == 2 || i == 5 ? c == QLatin1Char(':')
                        : i == 8         ? c == QLatin1Char('.')
                                         : c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            return false;
    }
    auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + text.at(i).unicode() - '0';
        return value;
    };
    const int hours = number(0, 2), minutes = number(3, 2), seconds = number(6, 2),
              millis = number(9, 3);
    if (minutes > 59 || seconds > 59)
        return false;
    ms = int64_t(hours) * 3600000 + minutes * 60000 + seconds * 1000 + millis;
    return true;
}
