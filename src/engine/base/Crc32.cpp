#include "base/Crc32.h"

#include <zlib.h>
#include <QFile>

namespace kestrava {

uint32_t FileCrc32(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return kUnreadableCrc;
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) return kUnreadableCrc;
        if (n == 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), uInt(n));
    }
    return uint32_t(crc);
}

QByteArray CrcText(uint32_t crc)
{
    return QByteArray::number(crc);
}

}  // namespace kestrava
