/*
 * Streams one outgoing transfer on its own thread. Start launches Run, which connects and sends
 * every job file through one write buffer by SendFile, then half-closes and waits for the receiver
 * to close. Terminate may come from another thread: it sets a flag that is checked before each
 * file and in every progress report, and shuts the socket down under socketMutex_ so a blocked
 * write returns. Results reach the owner only through the callbacks, while Activity is polled
 * under its own mutex. The destructor terminates and joins.
 */
#include "files/FileSendingThread.h"

#include "files/BulkPriority.h"
#include "files/FileHeader.h"
#include "files/SendData.h"
#include "files/TransferStates.h"
#include "net/Socket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace kestrava {

TFileSendingThread::TFileSendingThread(tJob job, tCallbacks callbacks)
    : job_(std::move(job)), callbacks_(std::move(callbacks))
{
}

TFileSendingThread::~TFileSendingThread()
{
    Terminate();
    if (thread_.joinable()) thread_.join();
}

void TFileSendingThread::Start()
{
    thread_ = std::thread([this] { Run(); });
}

void TFileSendingThread::Terminate()
{
    // The flag is set before the lock is taken. A Run that publishes its socket just after still
    // sees the flag and shuts the socket down itself.
    terminated_ = true;
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

TFileSendingThread::tActivity TFileSendingThread::Activity() const
{
    std::lock_guard lock(activityMutex_);
    return activity_;
}

void TFileSendingThread::SetActivity(const QByteArray& file, bool computingCrc)
{
    std::lock_guard lock(activityMutex_);
    activity_ = {file, computingCrc};
}

// The percent is reported only when it changes. The answer turns false once terminated, so the
// transfer stops at the next block.
bool TFileSendingThread::Progress(int64_t bytes)
{
    sent_ += bytes;
    const int percent = TransferPercent(sent_, job_.total);
    if (percent != percent_) {
        percent_ = percent;
        if (callbacks_.progress) callbacks_.progress(percent);
    }
    return !terminated_;
}

bool TFileSendingThread::SendFile(const tOutgoingFile& file, tWriteBuffer& out)
{
    const tLocalFile local = OpenLocalFile(file.path);
    // A file that can no longer be opened, or whose size differs from the offer, fails the whole
    // transfer.
    if (local.fd < 0) return false;
    struct tCloser {
        int fd;
        ~tCloser() { ::close(fd); }
    } closer{local.fd};
    // The receiver counts on the sizes it was offered.
    if (local.size != file.size) return false;
    SetActivity(file.name, false);
    auto progress = [this](int64_t bytes) { return Progress(bytes); };

    tFileHeader header{job_.receiverUid, job_.ownUid, tFileDataKind::WholeFile, file.size, 0, file.name};
    // A file up to one part goes as a single WholeFile line. Its CRC is computed first, because it
    // travels in the header before the data.
    if (file.size <= job_.partSize) {
        SetActivity(file.name, true);
        if (!FileRangeCrc(local.fd, 0, file.size, header.crc)) return false;
        SetActivity(file.name, false);
        return SendFileSection(out, header, job_.wireKey, local.fd, 0, nullptr, progress);
    }
    // The CRC of the leading parts is taken while they go; only the last
    // part's bytes are read twice, to finish it before its header.
    const int64_t parts = (file.size + job_.partSize - 1) / job_.partSize;
    uint32_t crc = 0;
    header.kind = tFileDataKind::LeadingPart;
    for (int64_t part = 0; part < parts - 1; ++part) {
        header.size = job_.partSize;
        if (!SendFileSection(out, header, job_.wireKey, local.fd, part * job_.partSize, &crc, progress)) return false;
    }
    const int64_t offset = (parts - 1) * job_.partSize;
    header.kind = tFileDataKind::LastPart;
    header.size = file.size - offset;
    SetActivity(file.name, true);
    // The CRC gathered over the leading parts is continued over the last part's bytes. The header
    // then carries the CRC of the whole file.
    if (!FileRangeCrc(local.fd, offset, header.size, crc)) return false;
    header.crc = crc;
    SetActivity(file.name, false);
    return SendFileSection(out, header, job_.wireKey, local.fd, offset, nullptr, progress);
}

void TFileSendingThread::Run()
{
    LowerThreadPriorityForBulkWork();
    bool ok = false;
    tSocket socket =
        ConnectTcp(job_.address, job_.port, job_.sourceAddress, job_.connectTimeoutMs, job_.writeTimeoutMs);
    if (socket.IsOpen()) {
        // A 1 MiB send buffer is requested. The receive timeout also bounds the wait for the
        // receiver's close.
        const int buffer = 1 << 20;
        ::setsockopt(socket.Fd(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        SetReceiveTimeout(socket.Fd(), job_.writeTimeoutMs);
        {
            std::lock_guard lock(socketMutex_);
            socket_ = socket.Fd();
        }
        // Terminate may have run before socket_ was set, when it had nothing to shut down.
        if (terminated_) socket.Shutdown();
        tWriteBuffer out(socket.Fd());
        ok = true;
        for (const tOutgoingFile& file : job_.files) {
            if (terminated_ || !SendFile(file, out)) {
                ok = false;
                break;
            }
        }
        // Buffered bytes must be flushed before success counts.
        ok = ok && out.Flush();
        if (ok) {
            // Done when the receiver has everything: it closes once the last
            // byte arrived.
            ::shutdown(socket.Fd(), SHUT_WR);
            char byte;
            while (::recv(socket.Fd(), &byte, 1, 0) > 0) {
            }
        }
        // socket_ is cleared under the lock before the close, so Terminate never shuts down a
        // descriptor that was closed or reused.
        std::lock_guard lock(socketMutex_);
        socket_ = -1;
        socket.Close();
    }
    finished_ = true;
    // finished_ is set before the callback. A terminated run reports false even when every byte
    // went.
    if (callbacks_.finished) callbacks_.finished(ok && !terminated_);
}

}  // namespace kestrava
