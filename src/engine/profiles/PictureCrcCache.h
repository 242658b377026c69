#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace kestrava {

// CRC-32 of the own pictures, kept by path, size and modification time:
// every handshake announces them, and a 16 MiB photo must not be read again
// for each. Main thread.
class tPictureCrcCache {
public:
    // The file's CRC-32, or nothing when it does not exist or cannot be read.
    std::optional<uint32_t> Crc(const QString& path);
    void Forget(const QString& path) { entries_.remove(path); }
    void Clear() { entries_.clear(); }

private:
    struct tEntry {
        int64_t size = 0;
        QDateTime modified;
        uint32_t crc = 0;
    };
    QHash<QString, tEntry> entries_;
};

}  // namespace kestrava
