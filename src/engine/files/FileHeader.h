#pragma once
#include "files/FileDataKind.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace kestrava {

// The header of a file-data line: who sends what to whom, and how many raw
// bytes follow the line.
struct tFileHeader {
    int32_t receiverUid = 0;  // 0: whoever runs at the address
    int32_t senderUid = 0;
    tFileDataKind kind = tFileDataKind::WholeFile;
    int64_t size = 0;  // 0 .. kFilePartSize
    uint32_t crc = 0;  // of the whole file, for WholeFile and LastPart; 0 otherwise
    QByteArray name;   // Windows-1251, without folder; empty for BigPhoto and WebPage

    bool operator==(const tFileHeader&) const = default;
};

// Why a header was refused.
enum class tHeaderFault : uint8_t { None, Fields, Kind, Size, Crc };
const char* HeaderFaultWord(tHeaderFault fault);

// The plain six fields: "receiver:sender:kind:size:crc:name".
QByteArray FileHeaderText(const tFileHeader& header);
// The whole line as it travels: "KestravaF:" + Base64 of the enciphered
// header + ":" + LF. The raw bytes follow it.
QByteArray ComposeFileLine(const tFileHeader& header, const QByteArray& key);

// Reads the plain fields. The name is everything after the fifth colon; the
// size is a plain decimal of at most 2147483647; the CRC any decimal number,
// taken modulo 2^32 (a peer may write it signed).
std::optional<tFileHeader> ParseFileHeader(const QByteArray& text, tHeaderFault* fault = nullptr);
// Opens the text after "KestravaF:" (its first colon-separated field is the
// enciphered header) and reads it.
std::optional<tFileHeader> OpenFileLine(const QByteArray& rest, const QByteArray& key, tHeaderFault* fault = nullptr);

}  // namespace kestrava
