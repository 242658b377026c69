/*
 * Reads and writes the stored form of one history record. The form is a little-endian head of
 * packed minute, a byte holding the seconds and the own flag, and a 16-bit text length, followed
 * in some records by a sender UID and then the enciphered text. EncodeRecord builds what
 * ParseRecordHead and DecodeText read back, Unpack checks the packed time for RecordTime and the
 * head's TimeKey, and the offset helpers fill the eight-byte header slots.
 */
#include "messaging/HistoryFormat.h"

#include "base/DateTime.h"
#include "base/Rc6.h"

#include <QtEndian>

namespace kestrava::history {

namespace {

struct tUnpacked {
    int year, month, day, hour, minute, second;
};

// Bits from the top are the year above bit 20, then 4 bits of month, 5 of day, 5 of hour and 6 of
// minute, with the seconds taken from the flags byte; any field out of range, such as month 13 or
// second 60, gives nothing.
std::optional<tUnpacked> Unpack(const tRecordHead& head)
{
    const auto p = uint32_t(head.packedTime);
    const tUnpacked u{int(p >> 20),         int((p >> 16) & 0xF), int((p >> 11) & 0x1F),
                      int((p >> 6) & 0x1F), int(p & 0x3F),        head.Seconds()};
    if (u.year < 1 || !QDate::isValid(u.year, u.month, u.day)) return std::nullopt;
    if (u.hour > 23 || u.minute > 59 || u.second > 59) return std::nullopt;
    return u;
}

}  // namespace

std::optional<tRecordHead> ParseRecordHead(const char* data, qint64 size, bool multiFile)
{
    if (size < kRecordHead) return std::nullopt;
    tRecordHead head;
    head.packedTime = qFromLittleEndian<int32_t>(data);
    head.flags = uint8_t(data[4]);
    head.length = qFromLittleEndian<uint16_t>(data + 5);
    if (CarriesSender(multiFile, head.Own())) {
        // A buffer too short for the sender fails the whole head; in records without a sender the
        // field stays 0.
        if (size < kRecordHead + kSenderSize) return std::nullopt;
        head.sender = qFromLittleEndian<int32_t>(data + kRecordHead);
    }
    return head;
}

QByteArray EncodeRecord(bool multiFile, bool own, int32_t sender, const QDateTime& time, const QByteArray& text,
                        const tRc6Key& key)
{
    // The text is cut before enciphering, so the stored length and the ciphertext describe the
    // same bytes.
    const QByteArray stored = text.left(kMaxText);
    const QByteArray cipher = key.Encipher(stored);
    QByteArray record(HeadSize(multiFile, own), '\0');
    qToLittleEndian<int32_t>(PackDateTime(time), record.data());
    const int seconds = time.isValid() ? time.time().second() : 0;
    // Seconds 0..59 fit under kSecondsMask, which leaves the top bit free for the own flag.
    record[4] = char(uint8_t(seconds) | (own ? kOwnFlag : 0));
    qToLittleEndian<uint16_t>(uint16_t(stored.size()), record.data() + 5);
    if (CarriesSender(multiFile, own)) qToLittleEndian<int32_t>(sender, record.data() + kRecordHead);
    return record + cipher;
}

QByteArray DecodeText(const char* cipher, uint16_t length, const tRc6Key& key)
{
    QByteArray text(cipher, CipherSize(length));
    key.DecipherBlocks(text.data(), text.size());
    // Deciphering covers whole 16-byte blocks, and the padding past `length` is dropped here; for
    // example, length 20 reads 32 bytes and keeps 20.
    text.truncate(length);
    return text;
}

QDateTime RecordTime(const tRecordHead& head)
{
    const auto u = Unpack(head);
    if (!u) return FromDateTime(kNoDate);
    return QDateTime(QDate(u->year, u->month, u->day), QTime(u->hour, u->minute, u->second));
}

int64_t TimeKey(const tRecordHead& head)
{
    if (!Unpack(head)) return 0;
    // The fields are packed from the year down to the minute, so the unsigned value follows time
    // order, and the shift by 6 makes room for the seconds; two records of one minute at 10 s and
    // 40 s differ only in the low bits.
    return (int64_t(uint32_t(head.packedTime)) << 6) | head.Seconds();
}

int64_t TimeKey(const QDateTime& when)
{
    if (!when.isValid()) return 0;
    return (int64_t(uint32_t(PackDateTime(when))) << 6) | when.time().second();
}

void StoreOffset(char* slot, qint64 offset)
{
    // Each slot takes eight bytes, little-endian whatever the host's byte order.
    qToLittleEndian<qint64>(offset, slot);
}

qint64 LoadOffset(const char* slot)
{
    return qFromLittleEndian<qint64>(slot);
}

}  // namespace kestrava::history
