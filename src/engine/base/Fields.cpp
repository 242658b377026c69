/*
 * Splits colon-separated fields off the front of a buffer and parses decimal integers strictly,
 * with no blanks and with overflow checked.
 */
#include "base/Fields.h"

#include <limits>

namespace kestrava {

QByteArray NextField(QByteArray& remainder)
{
    const qsizetype colon = remainder.indexOf(':');
    // Without a colon, the whole remainder is the last field; an empty remainder gives an empty
    // field.
    if (colon < 0) {
        QByteArray field = remainder;
        remainder.clear();
        return field;
    }
    QByteArray field = remainder.left(colon);
    remainder.remove(0, colon + 1);
    return field;
}

std::optional<int32_t> ParseInt32(const QByteArray& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text or a lone sign fails.
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
        // One past the int32 maximum is allowed so that "-2147483648" parses; the later range
        // check rejects that value when it is positive.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return std::nullopt;
    return int32_t(value);
}

std::optional<int64_t> ParseByteCount(const QByteArray& text, int64_t max)
{
    if (text.isEmpty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Checked before it grows, so that no length of digits can wrap.
        if (value > (max - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace kestrava
