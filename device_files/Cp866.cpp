#include "Cp866.h"

#include <algorithm>
#include <array>

namespace Kv3Binary {
namespace {

// Code page 866 as the system's own converter (ICU's IBM866) has it, which
// the files written so far went through: IBM's table, where 0x1A, 0x1C and
// 0x7F stand for U+001C, U+007F and U+001A. A table of our own spares every
// start-up that reads a card the converter library, two megabytes of it.
constexpr std::array<char16_t, 128> HighHalf = {
    // 0x80: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
    0x043E, 0x043F,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C,
    0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D,
    0x044E, 0x044F,
    // 0xF0: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4,
    0x25A0, 0x00A0};

// What a character the code page lacks becomes (read back as U+001A).
constexpr char Substitute = 0x7F;

char16_t CharOf(std::uint8_t byte)
{
    switch (byte) {
    case 0x1A:
        return 0x001C;
    case 0x1C:
        return 0x007F;
    case 0x7F:
        return 0x001A;
    default:
        return byte < 0x80 ? char16_t(byte) : HighHalf[byte - 0x80];
    }
}

struct TReverseEntry
{
    char16_t Char;
    std::uint8_t Byte;
};

// The high half by character, for a binary search.
const std::array<TReverseEntry, 128>& ReverseHighHalf()
{
    static const std::array<TReverseEntry, 128> reverse = [] {
        std::array<TReverseEntry, 128> entries{};
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = {HighHalf[i], std::uint8_t(0x80 + i)};
        std::sort(entries.begin(), entries.end(),
                  [](const TReverseEntry& a, const TReverseEntry& b) { return a.Char < b.Char; });
        return entries;
    }();
    return reverse;
}

// Unicode's default-ignorable code points (soft hyphen, zero-width and
// direction marks, variation selectors, tags...): the converter drops them
// instead of substituting.
bool IsDefaultIgnorable(char32_t c)
{
    struct TRange
    {
        char32_t First, Last;
    };
    static constexpr TRange Ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(Ranges), std::end(Ranges),
                       [c](const TRange& range) { return c >= range.First && c <= range.Last; });
}

// The byte of a character of the basic plane, or Substitute.
char ByteOf(char16_t c)
{
    switch (c) {
    case 0x001C:
        return 0x1A;
    case 0x007F:
        return 0x1C;
    case 0x001A:
        return 0x7F;
    default:
        break;
    }
    if (c < 0x80)
        return char(c);
    const std::array<TReverseEntry, 128>& reverse = ReverseHighHalf();
    const auto found = std::lower_bound(reverse.begin(), reverse.end(), c,
                                        [](const TReverseEntry& entry, char16_t key) { return entry.Char < key; });
    return found != reverse.end() && found->Char == c ? char(found->Byte) : Substitute;
}

} // namespace

QString DecodeCp866(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(CharOf(std::uint8_t(byte)));
    return text;
}

QByteArray EncodeCp866(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            // A high surrogate at the very end waits for its partner, which
            // never comes: nothing is written for it.
            if (i + 1 == text.size())
                break;
            const char16_t next = text[i + 1].unicode();
            if (QChar::isLowSurrogate(next)) {
                ++i;
                if (!IsDefaultIgnorable(QChar::surrogateToUcs4(c, next)))
                    bytes += Substitute;
                continue;
            }
            bytes += Substitute;
        } else if (QChar::isLowSurrogate(c)) {
            bytes += Substitute;
        } else if (!IsDefaultIgnorable(c)) {
            bytes += ByteOf(c);
        }
    }
    return bytes;
}

bool IsCp866Representable(const QString& text)
{
    // Characters without a byte are substituted or dropped, so the honest
    // test is whether the text survives the round trip.
    return DecodeCp866(EncodeCp866(text)) == text;
}

} // namespace Kv3Binary
