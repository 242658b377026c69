// The main thread's side of the receiver and the payloads that answer a
// request (pictures, web pages); the files of a transfer are read in
// TransferConnection.cpp.
#include "files/FileReceiver.h"

#include "files/FileNames.h"
#include "files/ReceiveData.h"
#include "files/ReceiveFolder.h"
#include "net/Socket.h"

#include <sys/socket.h>
#include <algorithm>

namespace kestrava {

tFileReceiver::tFileReceiver(tConfig config, tEvents events) : config_(std::move(config)), events_(std::move(events)) {}

tFileReceiver::~tFileReceiver() = default;

// Reports the refusal through the refused event when one is set and always answers false, so
// callers can return it directly and the listener stops reading lines from the connection.
bool tFileReceiver::Refuse(const QByteArray& peer, const QByteArray& reason)
{
    if (events_.refused) events_.refused(peer, reason);
    return false;
}

void tFileReceiver::Notify()
{
    if (events_.changed) events_.changed();
}

// The header is parsed and checked with the wire key before anything is read. A fault is reported
// by its word, and a header naming another receiver uid is refused. A receiverUid of 0 passes as
// addressed to anyone.
bool tFileReceiver::ReceiveFileData(const QByteArray& rest, tLineReader& reader, int fd, const QByteArray& peer)
{
    tHeaderFault fault = tHeaderFault::None;
    const std::optional<tFileHeader> header = OpenFileLine(rest, config_.wireKey, &fault);
    if (!header) return Refuse(peer, HeaderFaultWord(fault));
    if (header->receiverUid != 0 && header->receiverUid != config_.ownUid) return Refuse(peer, "not-for-me");
    // From here on a silent peer cannot hold the connection for ever.
    SetReceiveTimeout(fd, config_.stallTimeoutMs);
    // Transfer kinds go to ReceiveTransfer, whose answer decides whether the connection carries
    // more lines. Every other kind must be a payload this side asked for.
    if (IsTransferKind(header->kind)) return ReceiveTransfer(*header, reader, fd, peer);
    return ReceivePayload(*header, reader, peer);
}

bool tFileReceiver::ReceivePayload(const tFileHeader& header, tLineReader& reader, const QByteArray& peer)
{
    {
        std::lock_guard lock(mutex_);
        // The key is the sender's uid with the kind, so at most one request per kind is pending
        // for each contact. A missing entry, an expired deadline or data from another address
        // refuses the connection before any file exists.
        const auto it = expectations_.find({header.senderUid, int(header.kind)});
        if (it == expectations_.end() || it->second.deadline.hasExpired() || it->second.address != peer)
            return Refuse(peer, "unexpected");
        // One answer per request, whatever becomes of it.
        expectations_.erase(it);
    }
    // The size check comes after the erase, so an oversized answer still uses up its request.
    if (header.size > MaxRequestedPayload(header.kind)) return Refuse(peer, "too-big");

    // Payloads go under a folder derived from the own uid and the sender's uid, not into the
    // reception's destination.
    const tReceiveRoot root = PayloadRoot(config_.folders, config_.ownUid, header.senderUid);
    int error = 0;
    const tFolderHandle folder = root.Open(&error);
    if (!folder.IsOpen()) return Refuse(peer, "no-folder");
    // A small picture keeps its name for the extension; the others arrive
    // in a temporary file that their owner moves.
    const QString name = header.kind == tFileDataKind::SmallPicture ? IncomingFileName(header.name) : QString();
    tPartFile part = tPartFile::Create(folder, name, &error);
    if (!part.IsOpen()) return Refuse(peer, "disk-error");
    tDataBuffer buffer;
    uint32_t crc = 0;
    // A non-empty result from ReadData ends the connection without publishing the part file. The
    // progress callback always answers true, so only ReadData's own checks can stop a payload. The
    // CRC is gathered as the bytes pass.
    if (!ReadData(reader, part, header.size, buffer, crc, [](int64_t) { return true; }).isEmpty()) return false;
    const QString stored = part.Publish(&error);
    // An empty stored name means the part could not be placed, and nothing is listed.
    if (stored.isEmpty()) return false;
    // The list keeps the full stored path together with the name as the peer sent it, before
    // IncomingFileName.
    list_.Append({header.senderUid, header.kind, root.Path() + stored, header.name, header.size, crc, true});
    Notify();
    // A payload always ends the connection, even after it was stored.
    return false;
}

// The whole status is replaced, so the percent, CRC failures and failure text of an earlier
// reception do not carry over. Raising the generation sets this offer apart from the ones before
// it.
bool tFileReceiver::Offer(int32_t uid, const QByteArray& address, int count, int64_t total, const QByteArray& firstName)
{
    std::lock_guard lock(mutex_);
    if (IsRunning(reception_.status.state)) return false;
    reception_.generation++;
    reception_.status = tReceptionStatus{};
    reception_.status.state = tReceiveState::Waiting;
    reception_.status.uid = uid;
    reception_.status.address = address;
    reception_.status.count = count;
    reception_.status.total = total;
    reception_.status.firstName = firstName;
    reception_.destination = tFolderHandle();
    reception_.boundFd = -1;
    reception_.abortRequested = reception_.completePending = false;
    return true;
}

// Only a waiting reception starts, so a Start after End, or a second Start, is ignored.
void tFileReceiver::Start(tFolderHandle destination, const QString& folder)
{
    std::lock_guard lock(mutex_);
    if (reception_.status.state != tReceiveState::Waiting) return;
    reception_.destination = std::move(destination);
    reception_.status.folder = folder;
    reception_.status.state = tReceiveState::Receiving;
}

bool tFileReceiver::End(tReceiveState state)
{
    std::lock_guard lock(mutex_);
    // A pending completion blocks End, so a reception whose every byte arrived cannot turn into an
    // error or a cancel before Complete.
    if (!IsRunning(reception_.status.state) || reception_.completePending) return false;
    reception_.status.state = state;
    // The connection's thread wakes, finds the reception gone and deletes
    // the file it was writing. The descriptor stays valid: the thread clears
    // boundFd under this lock before the listener may close it.
    if (reception_.boundFd >= 0) ::shutdown(reception_.boundFd, SHUT_RDWR);
    return true;
}

void tFileReceiver::SenderPercent(int percent)
{
    std::lock_guard lock(mutex_);
    if (reception_.status.state != tReceiveState::Receiving) return;
    // The value is clamped to 0..100 and can only rise. With 40 shown, a report of 150 gives 100,
    // and a report of 30 leaves 40.
    reception_.status.percent = std::max(reception_.status.percent, std::clamp(percent, 0, 100));
}

tReceptionStatus tFileReceiver::Status() const
{
    std::lock_guard lock(mutex_);
    return reception_.status;
}

bool tFileReceiver::TakeAbortRequest()
{
    std::lock_guard lock(mutex_);
    // The flag is cleared as it is read, so each abort request is taken once.
    return std::exchange(reception_.abortRequested, false);
}

bool tFileReceiver::CompletionPending() const
{
    std::lock_guard lock(mutex_);
    return reception_.completePending;
}

void tFileReceiver::Complete()
{
    std::lock_guard lock(mutex_);
    // Complete acts only on a pending completion. Dropping the destination handle releases the
    // folder.
    if (!reception_.completePending) return;
    reception_.completePending = false;
    reception_.status.state = tReceiveState::Completed;
    reception_.status.percent = 100;
    reception_.destination = tFolderHandle();
}

bool tFileReceiver::Expect(int32_t uid, tFileDataKind kind, const QByteArray& address, int timeoutMs)
{
    std::lock_guard lock(mutex_);
    // Expired entries are purged first, so a stale expectation never blocks a new request for the
    // same key. try_emplace keeps a live entry and answers false.
    std::erase_if(expectations_, [](const auto& entry) { return entry.second.deadline.hasExpired(); });
    return expectations_.try_emplace({uid, int(kind)}, tExpectation{address, QDeadlineTimer(timeoutMs)}).second;
}

void tFileReceiver::ForgetExpectation(int32_t uid, tFileDataKind kind)
{
    std::lock_guard lock(mutex_);
    expectations_.erase({uid, int(kind)});
}

}  // namespace kestrava
