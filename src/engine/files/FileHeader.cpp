/*
 * Builds and reads the header of a file-data line. FileHeaderText joins the six fields with
 * colons. ComposeFileLine enciphers that text with the key, Base64-encodes it and wraps it with
 * the prefix. OpenFileLine undoes the wrapping, then ParseFileHeader checks the fields in order
 * and reports the first one that fails.
 */
#include "files/FileHeader.h"

#include "base/Base64.h"
#include "base/Fields.h"
#include "base/Rc6.h"
#include "net/WireLine.h"

namespace kestrava {

namespace {

std::optional<uint32_t> ParseCrc(const QByteArray& text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative) ++i;
    // At most 20 digits may follow an optional minus sign; empty text or a bare "-" is refused.
    if (i == text.size() || text.size() - i > 20) return std::nullopt;
    uint32_t value = 0;  // arithmetic modulo 2^32 throughout
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10u + uint32_t(c - '0');
    }
    // Negative values wrap: "-1" gives 0xFFFFFFFF, and "4294967297" gives 1.
    return negative ? uint32_t(0u - value) : value;
}

}  // namespace

const char* HeaderFaultWord(tHeaderFault fault)
{
    switch (fault) {
        case tHeaderFault::None:
            return "none";
        case tHeaderFault::Fields:
            return "bad-header";
        case tHeaderFault::Kind:
            return "bad-kind";
        case tHeaderFault::Size:
            return "bad-size";
        case tHeaderFault::Crc:
            return "bad-crc";
    }
    // Reached only for a value outside the enumerators.
    return "bad-header";
}

QByteArray FileHeaderText(const tFileHeader& h)
{
    return QByteArray::number(h.receiverUid) + ':' + QByteArray::number(h.senderUid) + ':' +
           QByteArray::number(int(h.kind)) + ':' + QByteArray::number(h.size) + ':' + QByteArray::number(h.crc) + ':' +
           h.name;
}

QByteArray ComposeFileLine(const tFileHeader& header, const QByteArray& key)
{
    return QByteArray(kFileLinePrefix) + EncodeBase64(EncipherText(FileHeaderText(header), key)) + ":\n";
}

std::optional<tFileHeader> ParseFileHeader(const QByteArray& text, tHeaderFault* fault)
{
    auto refuse = [fault](tHeaderFault why) {
        if (fault) *fault = why;
        return std::nullopt;
    };
    QByteArray rest = text;
    const auto receiver = ParseInt32(NextField(rest));
    const auto sender = ParseInt32(NextField(rest));
    if (!receiver || !sender) return refuse(tHeaderFault::Fields);
    const QByteArray kindText = NextField(rest);
    // The kind must be a single digit from 0 to kFileDataKindCount - 1, so "07" and "6" are
    // refused.
    if (kindText.size() != 1 || kindText[0] < '0' || kindText[0] >= '0' + kFileDataKindCount)
        return refuse(tHeaderFault::Kind);
    const auto size = ParseByteCount(NextField(rest), kFilePartSize);
    if (!size) return refuse(tHeaderFault::Size);
    const auto crc = ParseCrc(NextField(rest));
    if (!crc) return refuse(tHeaderFault::Crc);
    if (fault) *fault = tHeaderFault::None;
    // rest now holds everything after the fifth colon, so a name may itself contain colons.
    return tFileHeader{*receiver, *sender, tFileDataKind(kindText[0] - '0'), *size, *crc, rest};
}

std::optional<tFileHeader> OpenFileLine(const QByteArray& rest, const QByteArray& key, tHeaderFault* fault)
{
    QByteArray remainder = rest;
    // Only the first field of rest is deciphered; anything after its colon is ignored.
    return ParseFileHeader(OpenLineBody(NextField(remainder), key), fault);
}

}  // namespace kestrava
