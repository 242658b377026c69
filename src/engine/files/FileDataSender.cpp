/*
 * Answers requests by running each answer on its own thread, which opens the file, connects,
 * writes one file-data line with its bytes and reports through the done callback. The pending_
 * set, keyed by receiver and kind, stops a second answer of the same kind to the same contact from
 * starting. workers_ holds each thread until Reap or the destructor joins it. One mutex guards
 * pending_, workers_, each worker's socket and finished flag, and stopping_.
 */
#include "files/FileDataSender.h"

#include "files/FileHeader.h"
#include "files/SendData.h"
#include "net/Socket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace kestrava {

tFileDataSender::~tFileDataSender()
{
    {
        // A worker blocked in a write wakes at once.
        std::lock_guard lock(mutex_);
        // With stopping_ set under the lock, a worker that has not yet published its socket closes
        // it itself instead of writing.
        stopping_ = true;
        for (tWorker& worker : workers_)
            if (worker.socket >= 0) ::shutdown(worker.socket, SHUT_RDWR);
    }
    for (tWorker& worker : workers_)
        if (worker.thread.joinable()) worker.thread.join();
}

bool tFileDataSender::Pending(int32_t receiverUid, tFileDataKind kind) const
{
    std::lock_guard lock(mutex_);
    return pending_.contains({receiverUid, int(kind)});
}

void tFileDataSender::Reap()
{
    // Finished workers are moved out under the lock and joined after the lock is released, so
    // other callers are not held up by a join.
    std::list<tWorker> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            auto next = std::next(it);
            // splice relinks the node without moving the tWorker, so the reference a running
            // lambda holds stays valid.
            if (it->finished) done.splice(done.end(), workers_, it);
            it = next;
        }
    }
    for (tWorker& worker : done) worker.thread.join();
}

bool tFileDataSender::SendFileData(const QByteArray& address, int32_t receiverUid, const QByteArray& name,
                                   const QString& path, tFileDataKind kind, tDone done, tCheck check)
{
    // Only the request-answer kinds are sent here; WholeFile, LeadingPart and LastPart return
    // false.
    if (IsTransferKind(kind)) return false;
    Reap();
    std::lock_guard lock(mutex_);
    // The key enters pending_ before the thread starts, so a request that arrives before the
    // worker runs is already refused.
    if (!pending_.insert({receiverUid, int(kind)}).second) return false;
    tWorker& worker = workers_.emplace_back();
    // The lambda captures worker by reference. This holds because list elements keep their
    // address, and Reap removes a worker only after its finished flag is set.
    worker.thread = std::thread([this, &worker, address, receiverUid, name, path, kind, done, check] {
        bool sent = false;
        // When a check is given and fails, the file stays unopened and the worker goes straight to
        // reporting false.
        const tLocalFile file = !check || check(path) ? OpenLocalFile(path) : tLocalFile{};
        // The receiver refuses more than its cap; nothing larger is sent.
        if (file.fd >= 0 && file.size <= MaxRequestedPayload(kind)) {
            tSocket socket = ConnectTcp(address, config_.port, config_.sourceAddress, config_.connectTimeoutMs,
                                        config_.writeTimeoutMs);
            {
                std::lock_guard lock(mutex_);
                if (stopping_) socket.Close();
                // Publishing the fd lets the destructor shut the socket down and wake a blocked
                // write.
                worker.socket = socket.Fd();
            }
            if (socket.IsOpen()) {
                const int buffer = 1 << 20;
                ::setsockopt(socket.Fd(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
                tWriteBuffer out(socket.Fd());
                const tFileHeader header{receiverUid, config_.ownUid, kind, file.size, 0, name};
                // The whole file goes as one section from offset 0 with CRC 0 in the header, and
                // the progress callback never stops it.
                sent =
                    SendFileSection(out, header, config_.wireKey, file.fd, 0, nullptr, [](int64_t) { return true; }) &&
                    out.Flush();
            }
            std::lock_guard lock(mutex_);
            worker.socket = -1;  // before the socket closes
        }
        if (file.fd >= 0) ::close(file.fd);
        // done runs before the key leaves pending_, so a new request for the same pair is refused
        // until the callback has returned.
        if (done) done(sent);
        std::lock_guard lock(mutex_);
        pending_.erase({receiverUid, int(kind)});
        // finished is set last and under the lock, so Reap joins only a thread with nothing left
        // to do.
        worker.finished = true;
    });
    return true;
}

}  // namespace kestrava
