#pragma once
#include "files/SafeFolder.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>

namespace kestrava {

class tLineReader;

// The block that received data passes through: 1 MiB, allocated once per
// connection, so memory stays flat whatever the size of a file.
struct tDataBuffer {
    static constexpr qsizetype kSize = 1 << 20;
    std::unique_ptr<char[]> bytes{new char[kSize]};
};

// Moves exactly size bytes from the connection into the part file, carrying
// the CRC on. After each block, progress(bytes) may stop the reading by
// answering false. Answers an empty text, or why it stopped: "stalled",
// "disconnected", "disk-full", "disk-error", "stopped".
QByteArray ReadData(tLineReader& reader, tPartFile& part, int64_t size, tDataBuffer& buffer, uint32_t& crc,
                    const std::function<bool(int64_t bytes)>& progress);

}  // namespace kestrava
