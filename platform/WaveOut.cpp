/*
 * Words the shared wave-out result codes in Russian for the user. The base ErrorText returns
 * exactly this text, and a backend may override ErrorText to add its own detail.
 */
#include "WaveOut.h"

QString TWaveOut::ErrorText(std::uint32_t code) const
{
    return WaveResultText(code);
}

QString WaveResultText(std::uint32_t code)
{
    switch (code) {
    case wrNoError:
        return QStringLiteral("Ошибки нет");
    case wrError:
        return QStringLiteral("Ошибка звукового устройства");
    case wrNoDevice:
        return QStringLiteral("Звуковое устройство не найдено: звуковой сервер (PulseAudio или PipeWire) недоступен");
    case wrBadFormat:
        return QStringLiteral("Звуковое устройство не поддерживает формат 44100 Гц, 16 бит, стерео");
    case wrNotOpen:
        return QStringLiteral("Звуковое устройство не открыто");
    case wrAlreadyOpen:
        return QStringLiteral("Звуковое устройство уже открыто");
    case wrUnprepared:
        return QStringLiteral("Звуковой буфер не подготовлен");
    case wrStillPlaying:
        return QStringLiteral("Звуковой буфер ещё воспроизводится");
    case wrDeviceLost:
        return QStringLiteral("Связь со звуковым сервером потеряна");
    case wrTimeout:
        return QStringLiteral("Звуковой сервер не отвечает");
    case wrNoMemory:
        return QStringLiteral("Недостаточно памяти для вывода звука");
    // Codes outside the enum still get a text, and the raw number is shown in it.
    default:
        return QStringLiteral("Неизвестная ошибка звукового устройства (код %1)").arg(code);
    }
}
