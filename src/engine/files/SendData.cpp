/*
 * Moves file bytes into the sender's socket through one 1 MiB buffer. Append copies the caller's
 * bytes and flushes whenever the buffer is full. AppendFromFile preads straight into the free
 * room, so file data is never copied twice. SendFileSection writes a header line and then the file
 * body through that buffer, feeding the CRC and the progress callback from the bytes just placed.
 * Nothing here flushes after the last section, so the caller must call Flush or the tail stays in
 * memory; OpenLocalFile and FileRangeCrc prepare a file before it is sent.
 */
#include "files/SendData.h"

#include "base/Crc32.h"
#include "base/RegularFile.h"
#include "net/Socket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrava {

bool tWriteBuffer::Append(const char* data, qsizetype length)
{
    // The loop splits a long append across flushes: 1.5 MiB into an empty buffer copies 1 MiB,
    // flushes at the next turn, then copies the remaining 0.5 MiB.
    while (length > 0) {
        if (used_ == kSize && !Flush()) return false;
        const qsizetype n = std::min(length, kSize - used_);
        std::memcpy(bytes_.get() + used_, data, size_t(n));
        used_ += n;
        data += n;
        length -= n;
    }
    return true;
}

bool tWriteBuffer::Flush()
{
    // fromRawData wraps the buffer without copying it, and WriteAll is given only the used_ bytes.
    const bool ok = WriteAll(fd_, QByteArray::fromRawData(bytes_.get(), used_));
    used_ = 0;  // a failed write discards the buffer
    return ok;
}

qsizetype tWriteBuffer::AppendFromFile(int file, int64_t offset, qsizetype length, const char** data)
{
    // Reads at most the free room, so one call may answer fewer bytes than asked; SendFileSection
    // loops until its header's size is reached.
    if (used_ == kSize && !Flush()) return -1;
    const size_t want = size_t(std::min(length, kSize - used_));
    ssize_t n;
    do {
        n = ::pread(file, bytes_.get() + used_, want, offset);
    } while (n < 0 && errno == EINTR);
    // On a read error used_ is left as it was, so nothing partial is counted in the buffer.
    if (n < 0) return -1;
    *data = bytes_.get() + used_;
    // At end of file n is 0: used_ does not move and data points at the unused room.
    used_ += n;
    return n;
}

tLocalFile OpenLocalFile(const QString& path)
{
    // The open itself must not wait on a FIFO picked as a file to send.
    tFileCheck why;
    // Links are followed here because the user picked this path.
    const int fd = OpenRegularDescriptor(path, O_RDONLY, 0, &why, tLinks::Follow);
    if (fd < 0) return {};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return {};
    }
    // Read front to back once: a larger read-ahead keeps the socket fed.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The size comes from fstat on the opened descriptor, so it belongs to the very file that will
    // be read.
    return {fd, int64_t(st.st_size)};
}

bool FileRangeCrc(int file, int64_t offset, int64_t length, uint32_t& crc)
{
    constexpr size_t kBlock = 1 << 20;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    while (length > 0) {
        ssize_t n;
        do {
            n = ::pread(file, block.get(), size_t(std::min<int64_t>(length, kBlock)), offset);
        } while (n < 0 && errno == EINTR);
        // A read of 0 bytes means the file ended before length bytes, which counts as a failure
        // rather than a short CRC.
        if (n <= 0) return false;
        crc = UpdateCrc32(crc, block.get(), size_t(n));
        offset += n;
        length -= n;
    }
    return true;
}

bool SendFileSection(tWriteBuffer& out, const tFileHeader& header, const QByteArray& key, int file, int64_t offset,
                     uint32_t* crc, const std::function<bool(int64_t bytes)>& progress)
{
    const QByteArray line = ComposeFileLine(header, key);
    if (!out.Append(line.constData(), line.size())) return false;
    int64_t left = header.size;
    while (left > 0) {
        const char* data = nullptr;
        const qsizetype n =
            out.AppendFromFile(file, offset, qsizetype(std::min<int64_t>(left, tWriteBuffer::kSize)), &data);
        // A file that shrank since it was offered cannot fill its header.
        if (n <= 0) return false;
        if (crc) *crc = UpdateCrc32(*crc, data, size_t(n));
        offset += n;
        left -= n;
        // progress counts bytes placed in the buffer, which may not have reached the socket yet.
        if (!progress(n)) return false;
    }
    return true;
}

}  // namespace kestrava
