#include "BinaryPrimitives.h"

#include "Cp866.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstring>

namespace Kv3Binary {
namespace {

// The STM32 CRC unit shifts each 32-bit little-endian word in from its most
// significant bit: the register takes crc ^ word and is then shifted 32
// times. That shift is linear, so it is the XOR of the shifts of the word's
// four bytes, each looked up in its own table; two words at a time take
// eight tables (the first word's bytes shifted 64 times). A day file is
// checked several times per load and save, and this runs about five times
// faster than a byte at a time.
constexpr std::uint32_t CrcPolynomial = 0x04C11DB7u;

constexpr std::uint32_t ShiftBits(std::uint32_t crc, int bits)
{
    for (int bit = 0; bit < bits; ++bit)
        crc = (crc & 0x80000000u) ? (crc << 1) ^ CrcPolynomial : crc << 1;
    return crc;
}

// Table k + 4 * w holds byte b at bits 8k..8k+7 of a word shifted through
// 32 * (w + 1) bits.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeCrcTables()
{
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t b = 0; b < 256; ++b)
        for (int k = 0; k < 4; ++k) {
            tables[k][b] = ShiftBits(b << (8 * k), 32);
            tables[k + 4][b] = ShiftBits(tables[k][b], 32);
        }
    return tables;
}

constexpr auto CrcTables = MakeCrcTables();

} // namespace

TBytes CloneBytes(const TBytes& bytes)
{
    return bytes;
}

void CopyBytes(const TBytes& source, std::int32_t sourcePos, TBytes& dest, std::int32_t destPos, std::int32_t count)
{
    if (count <= 0)
        return;
    // Callers pass ranges inside both vectors; the checks turn a slip into a
    // format error instead of memory corruption.
    CheckRange(source, sourcePos, count);
    CheckRange(dest, destPos, count);
    std::memmove(dest.data() + destPos, source.data() + sourcePos, static_cast<std::size_t>(count));
}

void FillBytes(TBytes& dest, std::int32_t pos, std::int32_t count, std::uint8_t value)
{
    if (count <= 0)
        return;
    CheckRange(dest, pos, count);
    std::fill_n(dest.begin() + pos, count, value);
}

void CheckRange(const TBytes& bytes, std::int32_t pos, std::int32_t size)
{
    if (pos < 0 || size < 0 || std::int64_t(pos) + size > std::int64_t(bytes.size()))
        throw EKv3FormatError(QStringLiteral("Binary file is shorter than expected"));
}

std::uint8_t GetU8(const TBytes& bytes, std::int32_t pos)
{
    CheckRange(bytes, pos, 1);
    return bytes[pos];
}

std::uint16_t GetU16(const TBytes& bytes, std::int32_t pos)
{
    CheckRange(bytes, pos, 2);
    return static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
}

std::uint32_t GetU32(const TBytes& bytes, std::int32_t pos)
{
    CheckRange(bytes, pos, 4);
    return std::uint32_t(bytes[pos]) | (std::uint32_t(bytes[pos + 1]) << 8)
        | (std::uint32_t(bytes[pos + 2]) << 16) | (std::uint32_t(bytes[pos + 3]) << 24);
}

void PutU8(TBytes& bytes, std::int32_t pos, std::uint32_t value)
{
    CheckRange(bytes, pos, 1);
    bytes[pos] = static_cast<std::uint8_t>(value);
}

void PutU16(TBytes& bytes, std::int32_t pos, std::uint32_t value)
{
    CheckRange(bytes, pos, 2);
    bytes[pos] = static_cast<std::uint8_t>(value);
    bytes[pos + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(TBytes& bytes, std::int32_t pos, std::uint32_t value)
{
    CheckRange(bytes, pos, 4);
    for (int i = 0; i < 4; ++i)
        bytes[pos + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

// Every read stays inside the count checked on entry and every table index
// is masked to a byte, so the sanitizers have nothing to find here; their
// checks on the 110 KB of a day file, read several times per fuzzed input,
// cost the fuzzers three quarters of their time.
__attribute__((no_sanitize("address", "undefined")))
std::uint32_t Stm32CrcFrom(std::uint32_t crcOfStart, const TBytes& bytes, std::int32_t from, std::int32_t count)
{
    if (from < 0 || from > count || count < 0 || std::size_t(count) > bytes.size() || from % 4 != 0 || count % 4 != 0)
        throw EKv3FormatError(QStringLiteral("STM32 CRC length must be divisible by 4"));
    // Plain pointers and shifts only: calls out of an unsanitised function
    // are not inlined and would be traced on every byte.
    const std::uint32_t* t[8];
    for (int k = 0; k < 8; ++k)
        t[k] = CrcTables[k].data();
    // The lambda has no local of its own: a sanitised lambda would mark its
    // stack slot at the end of its scope, inside this unsanitised frame that
    // never unmarks it, and a later call into Qt would trip over the mark.
    const auto word = [](const std::uint8_t* b) __attribute__((always_inline)) {
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    };
    std::uint32_t crc = crcOfStart;
    const std::uint8_t* p = bytes.data() + from;
    const std::uint8_t* const end = bytes.data() + count;
    for (; end - p >= 8; p += 8) {
        const std::uint32_t x = crc ^ word(p);
        const std::uint32_t y = word(p + 4);
        crc = t[4][x & 0xFF] ^ t[5][(x >> 8) & 0xFF] ^ t[6][(x >> 16) & 0xFF] ^ t[7][x >> 24]
              ^ t[0][y & 0xFF] ^ t[1][(y >> 8) & 0xFF] ^ t[2][(y >> 16) & 0xFF] ^ t[3][y >> 24];
    }
    if (p != end) {
        const std::uint32_t x = crc ^ word(p);
        crc = t[0][x & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[3][x >> 24];
    }
    return crc;
}

std::uint32_t Stm32Crc(const TBytes& bytes, std::int32_t count)
{
    return Stm32CrcFrom(Stm32CrcInitial, bytes, 0, count);
}

bool CrcMatches(const TBytes& bytes, std::int32_t count)
{
    if (count < 0 || std::int64_t(bytes.size()) < std::int64_t(count) + 4)
        return false;
    return GetU32(bytes, count) == Stm32Crc(bytes, count);
}

void StampCrc(TBytes& bytes, std::int32_t pos)
{
    const std::uint32_t crc = Stm32Crc(bytes, pos);
    PutU32(bytes, pos, crc);
}

std::int32_t BcdToInt(std::uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

std::uint8_t IntToBcd(std::int32_t value)
{
    const std::int32_t v = Clamp(value, 0, 99);
    return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10));
}

bool IsValidBcd(std::uint8_t value, std::int32_t maximum)
{
    return (value >> 4) <= 9 && (value & 0x0F) <= 9 && BcdToInt(value) <= maximum;
}

void StampSaveTime(TBytes& bytes, std::int32_t pos)
{
    StampSaveTimeAt(bytes, pos, QDateTime::currentDateTime());
}

void StampSaveTimeAt(TBytes& bytes, std::int32_t pos, const QDateTime& localTime)
{
    CheckRange(bytes, pos, 8);
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    const std::uint8_t stamp[8] = {
        0x20, IntToBcd(date.year() % 100), IntToBcd(date.month()), IntToBcd(date.day()),
        0x00, IntToBcd(time.hour()), IntToBcd(time.minute()), IntToBcd(time.second()),
    };
    std::copy(std::begin(stamp), std::end(stamp), bytes.begin() + pos);
}

QString GetFixedText(const TBytes& bytes, std::int32_t pos, std::int32_t width)
{
    CheckRange(bytes, pos, width);
    const std::uint8_t* first = bytes.data() + pos;
    const std::uint8_t* end = std::find(first, first + width, std::uint8_t(0));
    return DecodeCp866(QByteArray(reinterpret_cast<const char*>(first), end - first));
}

void PutFixedText(TBytes& bytes, std::int32_t pos, std::int32_t width, const QString& text)
{
    CheckRange(bytes, pos, width);
    FillBytes(bytes, pos, width, 0);
    // The last byte always stays zero: the controller reads up to it.
    const QByteArray encoded = EncodeCp866(text);
    const std::int32_t count = std::min<std::int32_t>(encoded.size(), width - 1);
    if (count > 0)
        std::copy_n(encoded.constData(), count, bytes.begin() + pos);
}

} // namespace Kv3Binary
