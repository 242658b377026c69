#pragma once
#include "files/FileHeader.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kestrava {

// The sender's write path: a 1 MiB buffer in front of the socket, so that
// small files and their header lines leave in few large writes. A write that
// cannot go on within the socket's send time-out fails.
class tWriteBuffer {
public:
    static constexpr qsizetype kSize = 1 << 20;

    explicit tWriteBuffer(int fd) : fd_(fd) {}
    bool Append(const char* data, qsizetype length);
    bool Flush();
    // Reads up to length bytes of the file at offset straight into the
    // buffer; answers how many (0 at its end, -1 on an error) and where they
    // lie.
    qsizetype AppendFromFile(int file, int64_t offset, qsizetype length, const char** data);

private:
    int fd_;
    std::unique_ptr<char[]> bytes_{new char[kSize]};
    qsizetype used_ = 0;
};

// An opened local file and what the sender knows of it.
struct tLocalFile {
    int fd = -1;
    int64_t size = 0;
};
// Opens a regular file for reading; fd -1 when it cannot be.
tLocalFile OpenLocalFile(const QString& path);

// The CRC-32 of the bytes [offset, offset + length) of an open file, carried
// on from crc; false when they cannot be read.
bool FileRangeCrc(int file, int64_t offset, int64_t length, uint32_t& crc);

// Writes one file-data line and the bytes [offset, offset + header.size) of
// the file after it. The CRC of those bytes is carried on in crc when given.
// progress(bytes) runs after each block; answering false stops the writing.
bool SendFileSection(tWriteBuffer& out, const tFileHeader& header, const QByteArray& key, int file, int64_t offset,
                     uint32_t* crc, const std::function<bool(int64_t bytes)>& progress);

}  // namespace kestrava
