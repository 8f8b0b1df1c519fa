#include "MusicPreview.h"

#include "device_files/ValueText.h"
#include "platform/MediaControl.h"

namespace {

const QString Alias = QStringLiteral("kv3preview");

} // namespace

void TMusicPreview::Play(const QString& path)
{
    Close();
    Kv3Binary::CheckMci(Device.SendString(QStringLiteral("open \"%1\" alias %2").arg(path, Alias)),
                        QStringLiteral("MCI open"));
    try {
        Kv3Binary::CheckMci(Device.SendString(QStringLiteral("play ") + Alias), QStringLiteral("MCI play"));
    } catch (...) {
        Close();
        throw;
    }
}

void TMusicPreview::Close()
{
    // With nothing open both answer with an error, which means nothing here.
    Device.SendString(QStringLiteral("stop ") + Alias);
    Device.SendString(QStringLiteral("close ") + Alias);
}
