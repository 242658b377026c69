#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace kestrava {

constexpr uint32_t kUnreadableCrc = 0xFFFFFFFFu;

// CRC-32 (reflected, polynomial 0xEDB88320) of a whole file read in 64 KiB
// blocks; kUnreadableCrc when the file cannot be opened or read.
uint32_t FileCrc32(const QString& path);

// The same CRC carried on over more bytes; start from 0. File transfers run
// it over every byte they move, so it uses the vector instructions of the
// processor where it has them.
uint32_t UpdateCrc32(uint32_t crc, const char* data, size_t length);

// The form a CRC travels in: unsigned decimal.
QByteArray CrcText(uint32_t crc);

}  // namespace kestrava
