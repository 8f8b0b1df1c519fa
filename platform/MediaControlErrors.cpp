/*
 * Maps each media-control error code to its Russian message for the user. The switch covers every
 * code from 1 to 11. 0 or any other value gives no text, so a caller can tell an unknown code from
 * a known one.
 */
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
    case mceUnknownCommand:
        return QStringLiteral("Неизвестная команда");
    case mceDeviceNotOpen:
        return QStringLiteral("Устройство не открыто");
    case mceAliasInUse:
        return QStringLiteral("Устройство с этим именем уже открыто");
    case mceInvalidPath:
        return QStringLiteral("Недопустимый путь к файлу: путь должен быть полным, "
                              "без кавычек (\") и нулевых символов");
    case mceServerSilent:
        return QStringLiteral("Звуковой сервер не отвечает");
    case mcePlayerUnavailable:
        return QStringLiteral("Не удалось подготовить встроенный проигрыватель (FFmpeg)");
    // mceNone (0) ends here as well, so success never gets a message.
    default:
        return std::nullopt;
    }
}
