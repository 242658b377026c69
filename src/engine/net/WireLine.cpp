/*
 * Turns protocol payloads into text lines and back. ComposeLine enciphers a payload under a key,
 * Base64-encodes it and adds the prefix. OpenLine drops the prefix when present, and OpenLineBody
 * then decodes, deciphers and trims trailing bytes of 32 or less. WireKey derives the shared key
 * from the constant once and keeps it in a function-local static.
 */
#include "net/WireLine.h"

#include "base/Base64.h"
#include "base/Rc6.h"

#include <cstdint>

namespace kestrava {

namespace {
// The installation's own constant; changing it separates installations.
constexpr long double kWireConstant = 4.1773409925638144187L;
}  // namespace

QByteArray DeriveWireKey(long double constant)
{
    volatile long double value = constant;  // keep every step in extended precision
    for (int i = 0; i < 18; ++i) value = value * 10.0L;
    // The cast truncates toward zero; there is no rounding.
    const auto truncated = static_cast<int64_t>(value);
    QByteArray hex = QByteArray::number(static_cast<qulonglong>(truncated), 16).toUpper();
    while (hex.size() < 5) hex.prepend('0');
    return hex;
}

const QByteArray& WireKey()
{
    static const QByteArray key = DeriveWireKey(kWireConstant);
    return key;
}

QByteArray ComposeLine(const QByteArray& payload, const QByteArray& key)
{
    return QByteArray(kLinePrefix) + EncipherText(payload, key).toBase64();
}

QByteArray StripTrailingControl(QByteArray text)
{
    qsizetype end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    text.truncate(end);
    return text;
}

QByteArray OpenLineBody(const QByteArray& body, const QByteArray& key)
{
    return StripTrailingControl(DecipherText(DecodeBase64(body), key));
}

QByteArray OpenLineBody(const QByteArray& body, const tRc6Key& key)
{
    return StripTrailingControl(key.Decipher(DecodeBase64(body)));
}

QByteArray OpenLine(const QByteArray& line, const QByteArray& key)
{
    // A line without the prefix is taken as a body in full.
    return OpenLineBody(line.startsWith(kLinePrefix) ? line.mid(kLinePrefixLength) : line, key);
}

}  // namespace kestrava
