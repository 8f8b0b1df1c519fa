#pragma once

// Small helpers shared by the device-file tests: byte vectors from hex text,
// and the message of the exception an operation raises.

#include "device_files/Kv3Binary.h"

#include <QByteArray>
#include <QString>
#include <typeinfo>

inline TBytes Hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(text);
    return TBytes(bytes.begin(), bytes.end());
}

inline QByteArray ToHex(const TBytes& bytes, std::size_t from, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data() + from), qsizetype(count)).toHex(' ');
}

// The message of the exception of exactly type E that action raises; a
// marker text when it raises nothing or something else.
template <typename E, typename F>
QString ErrorOf(F&& action)
{
    try {
        action();
    } catch (const Exception& error) {
        if (typeid(error) != typeid(E))
            return QStringLiteral("<wrong exception type: %1>").arg(error.Message());
        return error.Message();
    }
    return QStringLiteral("<no exception>");
}

template <typename F>
QString FormatErrorOf(F&& action)
{
    return ErrorOf<EKv3FormatError>(std::forward<F>(action));
}
