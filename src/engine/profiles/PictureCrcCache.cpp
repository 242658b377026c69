#include "profiles/PictureCrcCache.h"

#include "base/Crc32.h"

#include <QFileInfo>

namespace kestrava {

std::optional<uint32_t> tPictureCrcCache::Crc(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile()) {
        entries_.remove(path);
        return std::nullopt;
    }
    const int64_t size = info.size();
    const QDateTime modified = info.lastModified();
    if (const auto it = entries_.constFind(path);
        it != entries_.constEnd() && it->size == size && it->modified == modified)
        return it->crc;
    // A file that changes while it is read gets another time stamp and is
    // read again next time.
    const uint32_t crc = FileCrc32(path);
    if (crc == kUnreadableCrc && size != 0) return std::nullopt;
    entries_.insert(path, {size, modified, crc});
    return crc;
}

}  // namespace kestrava
