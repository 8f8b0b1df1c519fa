#pragma once

// Whole-file I/O, bounds-checked little-endian access, the STM32 CRC, packed
// BCD, the save-time stamp and fixed code page 866 text fields: the bottom
// layer every controller file format rests on.

#include "platform/Exception.h"
#include "platform/ReplaceOutcome.h"

#include <QDateTime>
#include <QString>
#include <climits>
#include <cstdint>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

// Any fault in the content of a device file.
class EKv3FormatError : public Exception
{
public:
    using Exception::Exception;
};

namespace Kv3Binary {

// The whole regular file; one larger than largest bytes (or 2 GiB) is
// refused before anything is read.
TBytes ReadFileBytes(const QString& fileName, std::int64_t largest = INT32_MAX);
// Replaces the regular file at fileName (or the one its links name) whole,
// or leaves it as it was: never raises for a file that cannot be written.
TReplaceOutcome WriteFileBytes(const QString& fileName, const TBytes& bytes);

TBytes CloneBytes(const TBytes& bytes);
void CopyBytes(const TBytes& source, std::int32_t sourcePos, TBytes& dest, std::int32_t destPos, std::int32_t count);
void FillBytes(TBytes& dest, std::int32_t pos, std::int32_t count, std::uint8_t value);

void CheckRange(const TBytes& bytes, std::int32_t pos, std::int32_t size);
std::uint8_t GetU8(const TBytes& bytes, std::int32_t pos);
std::uint16_t GetU16(const TBytes& bytes, std::int32_t pos);
std::uint32_t GetU32(const TBytes& bytes, std::int32_t pos);
void PutU8(TBytes& bytes, std::int32_t pos, std::uint32_t value);
void PutU16(TBytes& bytes, std::int32_t pos, std::uint32_t value);
void PutU32(TBytes& bytes, std::int32_t pos, std::uint32_t value);

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high);

std::uint32_t Stm32Crc(const TBytes& bytes, std::int32_t count);
// The same over bytes [0, count) when crcOfStart is already that of
// [0, from): only the words after from are read. Stm32Crc starts from
// Stm32CrcInitial.
constexpr std::uint32_t Stm32CrcInitial = 0xFFFFFFFFu;
std::uint32_t Stm32CrcFrom(std::uint32_t crcOfStart, const TBytes& bytes, std::int32_t from, std::int32_t count);
bool CrcMatches(const TBytes& bytes, std::int32_t count);
void StampCrc(TBytes& bytes, std::int32_t pos);

std::int32_t BcdToInt(std::uint8_t value);
std::uint8_t IntToBcd(std::int32_t value);
bool IsValidBcd(std::uint8_t value, std::int32_t maximum);

void StampSaveTime(TBytes& bytes, std::int32_t pos);
// The same stamp for a given local date and time.
void StampSaveTimeAt(TBytes& bytes, std::int32_t pos, const QDateTime& localTime);

QString GetFixedText(const TBytes& bytes, std::int32_t pos, std::int32_t width);
void PutFixedText(TBytes& bytes, std::int32_t pos, std::int32_t width, const QString& text);

} // namespace Kv3Binary
