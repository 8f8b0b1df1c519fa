/*
 * Reads and writes the loudness target in the editor's own QSettings. Both paths clamp the value
 * into the allowed range and round it to a tenth, e.g. -14.26 becomes -14.3.
 */
#include "LoudnessTargetSetting.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace {

const QString TargetKey = QStringLiteral("LoudnessTarget");

QSettings EditorSettings()
{
    return QSettings(QStringLiteral("kv3"), QStringLiteral("Kv3ScheduleEditor"));
}

double Clamped(double lufs)
{
    return std::round(std::clamp(lufs, QuietestLoudnessTarget, LoudestLoudnessTarget) * 10) / 10;
}

} // namespace

TLoudnessTarget LoudnessTargetSetting()
{
    TLoudnessTarget target;
    bool ok = false;
    const double saved = EditorSettings().value(TargetKey).toDouble(&ok);
    // A missing, non-numeric or infinite value leaves the default from TLoudnessTarget.
    if (ok && std::isfinite(saved))
        target.Integrated = Clamped(saved);
    return target;
}

void SetLoudnessTargetSetting(double lufs)
{
    EditorSettings().setValue(TargetKey, Clamped(lufs));
}
