#pragma once
#include "base/Uid.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <optional>

namespace kestrava {

class tRc6Key;

enum class tHistoryKind : uint8_t { Own = 0, Contact = 1, Multi = 2, Service = 3 };

// File layout: a header of twenty little-endian 64-bit record offsets, the
// newest in the last slot, then the records one after another.
namespace history {

inline constexpr int kSlots = 20;
inline constexpr qint64 kHeaderSize = 8 * kSlots;  // 160
// Packed time (4), seconds and flags (1), text length (2).
inline constexpr int kRecordHead = 7;
inline constexpr int kSenderSize = 4;  // the multi-address file's sender UID
inline constexpr uint8_t kOwnFlag = 0x80;
inline constexpr uint8_t kSecondsMask = 0x3F;
inline constexpr int kMaxText = 0xFFFF;
// The smallest record: its head and one block of padding.
inline constexpr qint64 kMinRecord = kRecordHead + 16;
// A file shorter than this holds no whole record.
inline constexpr qint64 kMinFileWithRecord = kHeaderSize + kMinRecord;  // 183

// The enciphered size of a text of `length` bytes: always 1..16 bytes of
// zero padding.
constexpr qint64 CipherSize(qint64 length)
{
    return length - length % 16 + 16;
}

// The fixed part of one record as stored.
struct tRecordHead {
    int32_t packedTime = 0;
    uint8_t flags = 0;
    uint16_t length = 0;
    int32_t sender = 0;  // only when the record carries it

    constexpr bool Own() const { return (flags & kOwnFlag) != 0; }
    constexpr int Seconds() const { return flags & kSecondsMask; }
};

// In the multi-address file every record that is not the user's own carries
// its sender's UID, so that the reader can tell where the text starts.
constexpr bool CarriesSender(bool multiFile, bool own)
{
    return multiFile && !own;
}

// Bytes of the head, sender included, and of the whole record.
constexpr qint64 HeadSize(bool multiFile, bool own)
{
    return kRecordHead + (CarriesSender(multiFile, own) ? kSenderSize : 0);
}
constexpr qint64 RecordSize(bool multiFile, const tRecordHead& head)
{
    return HeadSize(multiFile, head.Own()) + CipherSize(head.length);
}

// Reads the head that starts `data` (the sender too in the multi file);
// nothing when fewer bytes than the head are given.
std::optional<tRecordHead> ParseRecordHead(const char* data, qint64 size, bool multiFile);

// A whole record. A text beyond 65,535 bytes is cut there, because the
// length field has 16 bits.
QByteArray EncodeRecord(bool multiFile, bool own, int32_t sender, const QDateTime& time, const QByteArray& text,
                        const tRc6Key& key);

// The record's text from its enciphered bytes: the first `length` bytes.
QByteArray DecodeText(const char* cipher, uint16_t length, const tRc6Key& key);

// The moment a record was written, with its seconds; an invalid stored date
// or time gives an invalid QDateTime (the "no date" of 30 December 1899).
QDateTime RecordTime(const tRecordHead& head);

// An order on moments that needs no calendar: packed minute and seconds.
// Records without a valid date sort first (0).
int64_t TimeKey(const tRecordHead& head);
int64_t TimeKey(const QDateTime& when);

void StoreOffset(char* slot, qint64 offset);
qint64 LoadOffset(const char* slot);

}  // namespace history
}  // namespace kestrava
