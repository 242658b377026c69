// The one connection that carries the files of a reception: its headers are
// checked against the offer, the data goes into part files, and the first
// fault ends the reception.
#include "base/Crc32.h"
#include "files/BulkPriority.h"
#include "files/FileNames.h"
#include "files/FileReceiver.h"
#include "files/ReceiveData.h"
#include "net/Socket.h"
#include "net/WireLine.h"

#include <cerrno>
#include <cstring>

namespace kestrava {

// Each ReceiveTransfer call makes one of these for its connection, and it lives only for one Run.
// It keeps the generation of the reception it bound to, so it can tell when that reception has
// ended or been replaced.
class tFileReceiver::tTransferConnection {
public:
    tTransferConnection(tFileReceiver& owner, tLineReader& reader, int fd, QByteArray peer)
        : owner_(owner), reader_(reader), fd_(fd), peer_(std::move(peer))
    {
    }
    // Unbind in the destructor frees the reception's single connection slot on every return path
    // of Run.
    ~tTransferConnection() { Unbind(); }

    bool Run(tFileHeader header);

private:
    // Whether the reception this connection serves still runs. Under the lock.
    bool Current() const
    {
        const tReception& r = owner_.reception_;
        // The generation check means a newer reception in the same state does not count as current
        // for this older connection.
        return r.generation == generation_ && r.status.state == tReceiveState::Receiving && !r.completePending;
    }
    bool Bind(const tFileHeader& header);
    void Unbind();
    QByteArray Admit(const tFileHeader& header);
    bool Fail(const QByteArray& reason, bool badHeader);
    // Stores the file once its last byte came; false when that failed.
    bool FinishFile(const tFileHeader& header, bool& complete);

    tFileReceiver& owner_;
    tLineReader& reader_;
    const int fd_;
    const QByteArray peer_;
    uint64_t generation_ = 0;
    bool bound_ = false;
    // Members are destroyed in reverse order, so part_ is discarded while the folder descriptor it
    // borrows is still open.
    tFolderHandle folder_;  // declared before the part file, which borrows it
    QString folderPath_;
    tPartFile part_;
    QByteArray partHeaderName_;
    QString partName_;
    uint32_t crc_ = 0;
    int64_t fileBytes_ = 0;
};

bool tFileReceiver::ReceiveTransfer(const tFileHeader& header, tLineReader& reader, int fd, const QByteArray& peer)
{
    // The temporary lives until Run returns, and its destructor then unbinds it.
    return tTransferConnection(*this, reader, fd, peer).Run(header);
}

bool tFileReceiver::tTransferConnection::Bind(const tFileHeader& header)
{
    std::lock_guard lock(owner_.mutex_);
    tReception& r = owner_.reception_;
    // Files come only for the running reception, from its contact's address,
    // on a single connection.
    if (r.status.state != tReceiveState::Receiving || r.completePending || header.senderUid != r.status.uid ||
        peer_ != r.status.address || r.boundFd >= 0)
        return false;
    // Setting boundFd keeps any second connection out until Unbind resets it.
    r.boundFd = fd_;
    generation_ = r.generation;
    // A duplicate descriptor keeps the destination usable by this connection even if the reception
    // closes its own handle.
    folder_ = r.destination.Duplicate();
    folderPath_ = r.status.folder;
    bound_ = true;
    // bound_ is already true here, so when the duplicate fails, Run's Unbind still releases the
    // slot.
    return folder_.IsOpen();
}

void tFileReceiver::tTransferConnection::Unbind()
{
    std::lock_guard lock(owner_.mutex_);
    tReception& r = owner_.reception_;
    // The slot is cleared only while it is still ours; a newer reception or another descriptor
    // keeps its binding.
    if (bound_ && r.generation == generation_ && r.boundFd == fd_) r.boundFd = -1;
    bound_ = false;
}

QByteArray tFileReceiver::tTransferConnection::Admit(const tFileHeader& header)
{
    std::lock_guard lock(owner_.mutex_);
    // A reception that is no longer current answers "cancelled", which Run does not treat as a bad
    // header, so the peer is not refused for it.
    if (!Current()) return "cancelled";
    const tReceptionStatus& s = owner_.reception_.status;
    if (!IsTransferKind(header.kind)) return "wrong-kind";
    if (header.senderUid != s.uid) return "wrong-sender";
    if (part_.IsOpen()) {
        // Further parts append to the file in progress, and to nothing else.
        if (header.kind == tFileDataKind::WholeFile || header.name != partHeaderName_) return "part-mismatch";
    } else {
        // A last part with no file open has nothing to finish.
        if (header.kind == tFileDataKind::LastPart) return "part-mismatch";
        if (s.filesDone >= s.count) return "too-many-files";
    }
    // The size is checked against what is still owed overall: with total 100 and received 90, a
    // 20-byte header is refused.
    if (header.size > s.total - s.received) return "beyond-total";
    return {};
}

bool tFileReceiver::tTransferConnection::Fail(const QByteArray& reason, bool badHeader)
{
    // The part file is discarded first, whatever the reception's state, so no partial file
    // remains.
    part_.Discard();
    bool ended = false;
    {
        std::lock_guard lock(owner_.mutex_);
        // Only a reception that is still current is turned to Error; one that was cancelled or
        // replaced keeps its state, and no notification is sent.
        if (Current()) {
            owner_.reception_.status.state = tReceiveState::Error;
            owner_.reception_.status.failure = reason;
            owner_.reception_.abortRequested = ended = true;
        }
    }
    Unbind();
    // Only a bad header makes the peer hear the refusal reason.
    if (badHeader) owner_.Refuse(peer_, reason);
    if (ended) owner_.Notify();
    // Always false, so callers can simply return Fail(...).
    return false;
}

bool tFileReceiver::tTransferConnection::FinishFile(const tFileHeader& header, bool& complete)
{
    {
        std::lock_guard lock(owner_.mutex_);
        // If the reception ended meanwhile, the complete part is dropped rather than published.
        if (!Current()) {
            part_.Discard();
            return false;
        }
    }
    int error = 0;
    const QString stored = part_.Publish(&error);
    // A failed rename ends the whole reception with disk-error.
    if (stored.isEmpty()) return Fail("disk-error", false);
    const bool crcOk = crc_ == header.crc;
    {
        std::lock_guard lock(owner_.mutex_);
        tReception& r = owner_.reception_;
        // A CRC mismatch still keeps the stored file; its name is added to crcFailures with
        // char(31) after it as the separator.
        if (!crcOk) r.status.crcFailures += stored.toUtf8() + " : CRC32" + char(31);
        r.status.filesDone++;
        r.status.currentFile.clear();
        // Completion needs both the file count and the byte total to be reached.
        complete = r.status.filesDone == r.status.count && r.status.received == r.status.total;
        // Once completePending is set, Current answers false, so no further data is admitted.
        if (complete) r.completePending = true;
    }
    // The list entry is made outside the lock, using the name actually stored and the byte count
    // received.
    owner_.list_.Append({header.senderUid, header.kind, folderPath_ + stored, header.name, fileBytes_, crc_, crcOk});
    owner_.Notify();
    return true;
}

bool tFileReceiver::tTransferConnection::Run(tFileHeader header)
{
    // Unbind is needed here because Bind can fail after setting bound_, for example when the
    // duplicate is not open.
    if (!Bind(header)) {
        Unbind();
        return owner_.Refuse(peer_, "unexpected");
    }
    // This connection's thread now only copies data until it ends.
    LowerThreadPriorityForBulkWork();
    tDataBuffer buffer;
    for (;;) {
        // Every header, the first and each later one, is checked under the lock before any of its
        // data is read.
        if (const QByteArray why = Admit(header); !why.isEmpty()) return Fail(why, why != "cancelled");
        if (!part_.IsOpen()) {
            int error = 0;
            const QString name = IncomingFileName(header.name);
            // A part is created only when none is open; after a LeadingPart, later parts append to
            // the same file.
            part_ = tPartFile::Create(folder_, name, &error);
            if (!part_.IsOpen()) return Fail(error == ENOSPC ? "disk-full" : "disk-error", false);
            partHeaderName_ = header.name;
            partName_ = name;
            // The CRC and byte count restart for each new file and carry on across that file's
            // parts.
            crc_ = 0;
            fileBytes_ = 0;
            std::lock_guard lock(owner_.mutex_);
            owner_.reception_.status.currentFile = name;
        }
        // Runs for each block read; answering false once the reception is no longer current asks
        // ReadData to stop.
        const QByteArray fault = ReadData(reader_, part_, header.size, buffer, crc_, [this](int64_t bytes) {
            fileBytes_ += bytes;
            bool moved = false;
            {
                std::lock_guard lock(owner_.mutex_);
                if (!Current()) return false;
                tReceptionStatus& s = owner_.reception_.status;
                s.received += bytes;
                // The percent only moves forward, and Notify runs only when it grows, about once
                // per percent rather than once per block.
                const int percent = TransferPercent(s.received, s.total);
                moved = percent > s.percent;
                if (moved) s.percent = percent;
            }
            if (moved) owner_.Notify();
            return true;
        });
        if (!fault.isEmpty()) return Fail(fault, false);

        // After a LeadingPart the file stays open and the next header must continue it.
        if (header.kind != tFileDataKind::LeadingPart) {
            bool complete = false;
            if (!FinishFile(header, complete)) return false;
            // Run answers false on success too, because the connection ends either way.
            if (complete) return false;  // every byte is here: the sender closes
        }

        QByteArray line;
        // errno is cleared so that a leftover value is not taken for a time-out.
        errno = 0;
        const tLineReader::tResult read = reader_.ReadLine(line);
        if (read == tLineReader::tResult::TooLong) return Fail("too-long", true);
        if (read != tLineReader::tResult::Line)
            return Fail(errno == EAGAIN || errno == EWOULDBLOCK ? "stalled" : "disconnected", false);
        if (!line.startsWith(kFileLinePrefix)) return Fail("not-file-data", true);
        tHeaderFault headerFault = tHeaderFault::None;
        const std::optional<tFileHeader> next =
            OpenFileLine(line.mid(kFileLinePrefixLength), owner_.config_.wireKey, &headerFault);
        if (!next) return Fail(HeaderFaultWord(headerFault), true);
        // A receiverUid of 0 is accepted as addressed to any receiver.
        if (next->receiverUid != 0 && next->receiverUid != owner_.config_.ownUid) return Fail("not-for-me", true);
        // The loop goes round again and Admit checks the new header.
        header = *next;
    }
}

}  // namespace kestrava
