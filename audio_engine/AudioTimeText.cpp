/*
 * Turns millisecond counts into the two text forms the header describes, and parses the
 * fixed-width form back by checking its layout before reading any digit.
 */
#include "AudioTimeText.h"

QString FormatSeconds(int64_t ms)
{
    return QString::asprintf("%lld.%.3d", static_cast<long long>(ms / 1000), int(ms % 1000));
}

QString FormatAudioTime(int64_t ms)
{
    return QString::asprintf("%.2lld:%.2d:%.2d.%.3d", static_cast<long long>(ms / 3600000),
                             int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
}

bool TryParseAudioTime(const QString& text, int64_t& ms)
{
    ms = 0;
    if (text.size() != 12)
        return false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = text.at(i);
        // Positions 2 and 5 must be colons and 8 a dot, with digits everywhere else, so the number
        // lambda below only ever reads digits.
        const bool ok = i == 2 || i == 5 ? c == QLatin1Char(':')
                        : i == 8         ? c == QLatin1Char('.')
                                         : c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            return false;
    }
    auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + text.at(i).unicode() - '0';
        return value;
    };
    const int hours = number(0, 2), minutes = number(3, 2), seconds = number(6, 2),
              millis = number(9, 3);
    if (minutes > 59 || seconds > 59)
        return false;
    // "01:02:03.004" gives 3600000 + 120000 + 3000 + 4 = 3723004; hours need no bound, as two
    // digits cap them at 99.
    ms = int64_t(hours) * 3600000 + minutes * 60000 + seconds * 1000 + millis;
    return true;
}
