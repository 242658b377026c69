/*
 * Keeps console event fields on one line and reversible. ConsoleEscape turns backslashes and
 * line-breaking characters into escapes. ConsoleUnescape reverses exactly those escapes and
 * rejects anything else. ConsoleLine escapes breaking characters over a whole line but leaves
 * backslashes, so fields that are already escaped pass through unchanged.
 */
#include "base/ConsoleEscape.h"

namespace kestrava {

namespace {

// Characters that may split a line for some reader: the C0 and C1 controls,
// DEL, and the Unicode line and paragraph separators.
bool Breaks(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

void AppendEscape(QString& out, char16_t c)
{
    switch (c) {
        case u'\n':
            out += QLatin1String("\\n");
            return;
        case u'\r':
            out += QLatin1String("\\r");
            return;
        case u'\t':
            out += QLatin1String("\\t");
            return;
        default:
            break;
    }
    static const char kHex[] = "0123456789abcdef";
    if (c <= 0xFF) {
        out += QLatin1String("\\x");
        out += QLatin1Char(kHex[c >> 4]);
        out += QLatin1Char(kHex[c & 15]);
    } else {
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4) out += QLatin1Char(kHex[(c >> shift) & 15]);
    }
}

std::optional<char16_t> Hex(QStringView digits)
{
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // toUInt takes a sign or blanks; an escape is plain hexadecimal digits.
    for (QChar d : digits) {
        const char16_t c = d.unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return std::nullopt;
    }
    // At most four digits are ever passed, so the value fits in char16_t.
    return ok ? std::optional<char16_t>(char16_t(value)) : std::nullopt;
}

}  // namespace

QString ConsoleEscape(QStringView text, bool crLfIsOneBreak)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (crLfIsOneBreak && c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += QLatin1String("\\n");
            ++i;
        } else if (Breaks(c)) {
            AppendEscape(out, c);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

std::optional<QString> ConsoleUnescape(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\') {
            out += field[i];
            continue;
        }
        // A backslash at the very end of the field is incomplete and fails.
        if (++i >= field.size()) return std::nullopt;
        const char16_t kind = field[i].unicode();
        if (kind == u'\\') {
            out += u'\\';
        } else if (kind == u'n') {
            out += u'\n';
        } else if (kind == u'r') {
            out += u'\r';
        } else if (kind == u't') {
            out += u'\t';
        } else if (kind == u'x' || kind == u'u') {
            const qsizetype digits = kind == u'x' ? 2 : 4;
            // The full digit count must follow the letter; a field ending in "\x7" has only one
            // digit left and fails.
            if (field.size() - i - 1 < digits) return std::nullopt;
            const std::optional<char16_t> c = Hex(field.mid(i + 1, digits));
            if (!c) return std::nullopt;
            out += QChar(*c);
            // Skips the digits; the loop's ++i then moves past the last one.
            i += digits;
        } else {
            // Any other letter after a backslash is one ConsoleEscape never writes.
            return std::nullopt;
        }
    }
    return out;
}

// With no pairing option, a CR LF pair here becomes the two escapes "\r" and "\n".
QString ConsoleLine(QStringView line)
{
    QString out;
    out.reserve(line.size());
    for (QChar ch : line) {
        // Tabs separate the fields of some events; they do not break lines.
        if (Breaks(ch.unicode()) && ch != u'\t')
            AppendEscape(out, ch.unicode());
        else
            out += ch;
    }
    return out;
}

}  // namespace kestrava
