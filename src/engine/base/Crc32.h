#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestrava {

constexpr uint32_t kUnreadableCrc = 0xFFFFFFFFu;

// CRC-32 (reflected, polynomial 0xEDB88320) of a whole file read in 64 KiB
// blocks; kUnreadableCrc when the file cannot be opened or read.
uint32_t FileCrc32(const QString& path);

// The form a CRC travels in: unsigned decimal.
QByteArray CrcText(uint32_t crc);

}  // namespace kestrava
