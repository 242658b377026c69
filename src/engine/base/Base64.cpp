/*
 * Encodes with Qt's Base64 and decodes through a lenient, table-driven decoder that collects four
 * alphabet characters at a time.
 */
#include "base/Base64.h"

#include <array>

namespace kestrava {

QByteArray EncodeBase64(const QByteArray& bytes)
{
    return bytes.toBase64();
}

namespace {

constexpr int kSkip = -1;
constexpr int kPad = 64;

// Every byte starts as kSkip; letters, digits, '+' and '/' get their 6-bit values, and '=' gets
// kPad (64), so pad marks fill places in a group.
constexpr std::array<int, 256> MakeTable()
{
    std::array<int, 256> t{};
    for (int& v : t) v = kSkip;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = i;
        t['a' + i] = 26 + i;
    }
    for (int i = 0; i < 10; ++i) t['0' + i] = 52 + i;
    t['+'] = 62;
    t['/'] = 63;
    t['='] = kPad;
    return t;
}

constexpr std::array<int, 256> kTable = MakeTable();

}  // namespace

QByteArray DecodeBase64(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    int group[4];
    int n = 0;
    for (char ch : text) {
        const int v = kTable[static_cast<unsigned char>(ch)];
        if (v == kSkip) continue;
        group[n++] = v;
        if (n < 4) continue;
        n = 0;
        // A pad mark where data must stand ends the text as well.
        if (group[0] == kPad || group[1] == kPad) break;
        // Example: "TWFu" gives 19, 22, 5 and 46, which produce bytes 77, 97 and 110; the & 0xFF
        // drops high bits belonging to the previous byte.
        out.append(static_cast<char>((group[0] * 4 + group[1] / 16) & 0xFF));
        if (group[2] == kPad) break;
        out.append(static_cast<char>((group[1] * 16 + group[2] / 4) & 0xFF));
        if (group[3] == kPad) break;
        out.append(static_cast<char>((group[2] * 64 + group[3]) & 0xFF));
    }
    return out;
}

}  // namespace kestrava
