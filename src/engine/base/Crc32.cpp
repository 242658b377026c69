/*
 * Computes CRC-32 over memory blocks or a whole file with ISA-L's reflected gzip CRC, and formats
 * it as decimal text.
 */
#include "base/Crc32.h"

#include "base/RegularFile.h"

#include <isa-l/crc.h>
#include <QFile>

namespace kestrava {

uint32_t UpdateCrc32(uint32_t crc, const char* data, size_t length)
{
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(data), length);
}

uint32_t FileCrc32(const QString& path)
{
    QFile file(path);
    // Only a regular file is read; anything else yields kUnreadableCrc.
    if (OpenRegularFile(file, QIODevice::ReadOnly) != tFileCheck::Regular) return kUnreadableCrc;
    uint32_t crc = 0;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        // A read error partway through also yields kUnreadableCrc, and the partial CRC is
        // discarded.
        if (n < 0) return kUnreadableCrc;
        if (n == 0) break;
        crc = UpdateCrc32(crc, block.constData(), size_t(n));
    }
    return crc;
}

QByteArray CrcText(uint32_t crc)
{
    return QByteArray::number(crc);
}

}  // namespace kestrava
