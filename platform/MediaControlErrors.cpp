#include "MediaControlErrors.h"

std::optional<QString> MediaControlErrorText(int code)
{
    switch (code) {
    case mceCannotOpenFile:
        return QStringLiteral("Не удалось открыть файл");
    case mceUnsupportedFormat:
        return QStringLiteral("Формат файла не поддерживается");
    case mceDeviceBusy:
        return QStringLiteral("Звуковое устройство занято");
    case mceDeviceUnavailable:
        return QStringLiteral("Звуковое устройство недоступно");
    case mcePlaybackFailed:
        return QStringLiteral("Ошибка воспроизведения");
    default:
        return std::nullopt;
    }
}
