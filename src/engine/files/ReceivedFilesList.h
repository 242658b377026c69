#pragma once
#include "files/FileDataKind.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace kestrava {

// One received payload, stored and waiting for the main thread.
struct tReceivedFiles {
    int32_t senderUid = 0;
    tFileDataKind kind = tFileDataKind::WholeFile;
    QString path;     // where it was stored
    QByteArray name;  // from the header
    int64_t size = 0;
    // Whole files: the CRC computed while the bytes arrived, and whether it
    // matched the one the header announced.
    uint32_t crc = 0;
    bool crcOk = true;
};

// The received payloads in arrival order, filled by the connection threads
// and consumed by the main thread one per tick. Every access takes the lock.
class tReceivedFilesList {
public:
    void Append(tReceivedFiles record)
    {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(record));
    }
    std::optional<tReceivedFiles> TakeFirst()
    {
        std::lock_guard lock(mutex_);
        if (records_.empty()) return std::nullopt;
        tReceivedFiles record = std::move(records_.front());
        records_.pop_front();
        return record;
    }
    bool IsEmpty() const
    {
        std::lock_guard lock(mutex_);
        return records_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::deque<tReceivedFiles> records_;
};

}  // namespace kestrava
