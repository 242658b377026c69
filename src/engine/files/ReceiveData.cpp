/*
 * Copies a fixed byte count from a connection into a part file, block by block, folding each block
 * into the caller's CRC and reporting it to the progress callback. The first failure ends it with
 * a short reason.
 */
#include "files/ReceiveData.h"

#include "base/Crc32.h"
#include "net/Socket.h"

#include <algorithm>
#include <cerrno>

namespace kestrava {

QByteArray ReadData(tLineReader& reader, tPartFile& part, int64_t size, tDataBuffer& buffer, uint32_t& crc,
                    const std::function<bool(int64_t bytes)>& progress)
{
    int64_t left = size;
    while (left > 0) {
        // errno is cleared first so that a zero read, where the peer closed, is not taken for a
        // timeout left over from an earlier call.
        errno = 0;
        const qsizetype got =
            reader.ReadRaw(buffer.bytes.get(), qsizetype(std::min<int64_t>(left, tDataBuffer::kSize)));
        if (got <= 0) return errno == EAGAIN || errno == EWOULDBLOCK ? "stalled" : "disconnected";
        int error = 0;
        if (!part.Write(buffer.bytes.get(), size_t(got), &error)) return error == ENOSPC ? "disk-full" : "disk-error";
        crc = UpdateCrc32(crc, buffer.bytes.get(), size_t(got));
        left -= got;
        if (!progress(got)) return "stopped";
    }
    return {};
}

}  // namespace kestrava
