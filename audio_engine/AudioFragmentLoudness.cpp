// A fragment brought to a loudness target: the fragment as it would be
// rendered (trimmed, faded) is measured first by ebur128, and then rendered
// with loudnorm's second pass on those values, so that the preview and the
// saved file are evened out alike.
#include "AudioDocument.h"

#include "AudioError.h"

#include <QFile>

void TAudioDocument::StartFragmentMeasure(const QString& filter)
{
    QStringList arguments = LoudnessLogArguments();
    arguments += PcmInput();
    arguments << QStringLiteral("-af") << CheckedArgument(filter + QLatin1Char(',') + LoudnessMeterFilter())
              << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    FProcess->Start(EnsureTool(), arguments, FLog);
    FMeasuredFilter = filter;
}

void TAudioDocument::StartEvenedRender()
{
    QFile log(FLog);
    TLoudness measured;
    if (!log.open(QIODevice::ReadOnly) || !ParseLoudnessSummary(QString::fromUtf8(log.readAll()), measured))
        throw EAudioError(QStringLiteral("Не удалось измерить громкость фрагмента"));
    const QString filter = FMeasuredFilter + QLatin1Char(',') + LoudnessNormFilter(measured, *FLoudnessTarget);
    FMeasuredFilter.clear();
    StartRender(filter);
}
