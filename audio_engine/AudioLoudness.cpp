#include "AudioLoudness.h"

#include "AudioError.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// ebur128 reports digital silence as -70 LUFS, the absolute gate: nothing
// can be brought to a target from there.
constexpr double SilentLoudness = -70;
// loudnorm's ranges of the measured values; outside them it refuses to start.
constexpr double LowestMeasured = -99;
// loudnorm takes a loudness range of 0 for "not measured" and then never
// keeps to a linear gain; a steady tone measures 0.0, which is a range of
// less than 0.05 LU.
constexpr double SmallestRange = 0.1;
// The target range loudnorm allows at most: a wide source range must never
// be what stops it from keeping to a linear gain.
constexpr double WidestRange = 50;

// "[Parsed_ebur128_0 @ 0x…] [info] Summary:" or "[error] text": the
// optional context mark, then the level mark that "level" adds to a line.
const QRegularExpression& LevelMarked()
{
    static const QRegularExpression line(QStringLiteral("^(\\[[^\\]]* @ [^\\]]*\\] )?\\[(\\w+)\\] (.*)$"));
    return line;
}

// A number in a filter argument: C locale, enough decimals for a tenth.
QString Number(double value)
{
    return QString::number(value, 'f', 2);
}

QString SignedTenths(double value, const QString& unit)
{
    const QString digits = QString::number(std::abs(value), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    // −0,0 is 0,0.
    const QString sign = std::round(value * 10) < 0 ? QStringLiteral("\u2212") : QString();
    return sign + digits + QLatin1Char(' ') + unit;
}

} // namespace

QStringList LoudnessLogArguments()
{
    return {QStringLiteral("-loglevel"), QStringLiteral("level+info"), QStringLiteral("-nostats")};
}

QString LoudnessMeterFilter()
{
    return QStringLiteral("ebur128=peak=true:framelog=verbose");
}

bool ParseLoudnessSummary(const QString& log, TLoudness& loudness)
{
    const qsizetype summary = log.lastIndexOf(QStringLiteral("] [info] Summary:"));
    if (summary < 0)
        return false;
    // The summary's sections name "Threshold" twice: the integrated
    // loudness's comes first.
    static const QRegularExpression values(QStringLiteral(
        "I:\\s+(-?[0-9.]+) LUFS\\s+Threshold:\\s+(-?[0-9.]+) LUFS.*?LRA:\\s+(-?[0-9.]+) LU.*?"
        "Peak:\\s+(-?[0-9.]+|-inf) dBFS"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = values.match(log, summary);
    if (!match.hasMatch())
        return false;
    loudness.Integrated = match.captured(1).toDouble();
    loudness.Threshold = match.captured(2).toDouble();
    loudness.Range = match.captured(3).toDouble();
    loudness.TruePeak = match.captured(4) == QLatin1String("-inf") ? -INFINITY : match.captured(4).toDouble();
    return true;
}

QString LoudnessLogErrors(const QString& log)
{
    QStringList errors;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = LevelMarked().match(line);
        if (match.hasMatch() && (match.captured(2) == QLatin1String("error") || match.captured(2) == QLatin1String("fatal")
                                 || match.captured(2) == QLatin1String("panic")))
            errors << match.captured(1) + match.captured(3);
    }
    return errors.join(QLatin1Char('\n'));
}

QString LoudnessNormFilter(const TLoudness& measured, const TLoudnessTarget& target)
{
    if (measured.Integrated <= SilentLoudness || !std::isfinite(measured.TruePeak))
        throw EAudioError(QStringLiteral("Звук слишком тихий, чтобы выровнять его громкость"));
    return QStringLiteral("loudnorm=I=%1:TP=%2:LRA=%3:measured_I=%4:measured_TP=%5:measured_LRA=%6:"
                          "measured_thresh=%7:linear=true,aresample=44100")
        .arg(Number(target.Integrated), Number(target.TruePeak), Number(WidestRange),
             Number(std::clamp(measured.Integrated, LowestMeasured, -0.01)),
             Number(std::clamp(measured.TruePeak, LowestMeasured, -LowestMeasured)),
             Number(std::clamp(measured.Range, SmallestRange, -LowestMeasured)),
             Number(std::clamp(measured.Threshold, LowestMeasured, -0.01)));
}

QString LoudnessText(double lufs)
{
    return SignedTenths(lufs, QStringLiteral("LUFS"));
}

QString TruePeakText(double dbtp)
{
    return std::isfinite(dbtp) ? SignedTenths(dbtp, QStringLiteral("dBTP")) : QStringLiteral("\u2212\u221e dBTP");
}

QString LoudnessDifferenceText(double lu)
{
    return SignedTenths(lu, QStringLiteral("LU"));
}

QString GainText(double db)
{
    const QString text = SignedTenths(db, QStringLiteral("дБ"));
    return text.startsWith(QChar(0x2212)) ? text : QLatin1Char('+') + text;
}
