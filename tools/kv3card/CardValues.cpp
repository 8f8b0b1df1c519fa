// Shared value rules of kv3card.

#include "CardValues.h"

#include "device_files/BinaryPrimitives.h"

namespace Kv3Card {

using namespace Kv3Binary;

QString SaveStampText(const TBytes& bytes, std::int32_t pos)
{
    // CheckRange is given the whole 8-byte span before at() reads any of it.
    CheckRange(bytes, pos, 8);
    const auto at = [&](int i) { return bytes[pos + i]; };
    // Byte 0 must be 0x20 (the "20" of the year) and byte 4 must be 0; bytes 1–3 are year, month
    // and day and bytes 5–7 hour, minute and second, each BCD within its bound, with month and day
    // above 0.
    const bool valid = at(0) == 0x20 && at(4) == 0
        && IsValidBcd(at(1), 99) && IsValidBcd(at(2), 12) && BcdToInt(at(2)) >= 1
        && IsValidBcd(at(3), 31) && BcdToInt(at(3)) >= 1
        && IsValidBcd(at(5), 23) && IsValidBcd(at(6), 59) && IsValidBcd(at(7), 59);
    // On any failed test the stamp is shown as 16 lowercase hex digits, two per byte, in byte
    // order.
    if (!valid) {
        QString hex;
        for (int i = 0; i < 8; ++i)
            hex += QString("%1").arg(at(i), 2, 16, QChar('0'));
        return hex;
    }
    return QString("20%1-%2-%3 %4:%5:%6")
        .arg(BcdToInt(at(1)), 2, 10, QChar('0'))
        .arg(BcdToInt(at(2)), 2, 10, QChar('0'))
        .arg(BcdToInt(at(3)), 2, 10, QChar('0'))
        .arg(BcdToInt(at(5)), 2, 10, QChar('0'))
        .arg(BcdToInt(at(6)), 2, 10, QChar('0'))
        .arg(BcdToInt(at(7)), 2, 10, QChar('0'));
}

} // namespace Kv3Card
