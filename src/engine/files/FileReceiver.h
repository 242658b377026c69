#pragma once
#include "app/Folders.h"
#include "files/FileHeader.h"
#include "files/ReceivedFilesList.h"
#include "files/SafeFolder.h"
#include "files/TransferStates.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <map>
#include <mutex>

namespace kestrava {

class tLineReader;

// What the main thread sees of the reception.
struct tReceptionStatus {
    tReceiveState state = tReceiveState::None;
    int32_t uid = 0;
    QByteArray address;
    int count = 0;
    int64_t total = 0;
    QByteArray firstName;
    int64_t received = 0;
    int filesDone = 0;
    int percent = 0;
    QString folder;          // where the files go, with a trailing "/"
    QString currentFile;     // the name being written
    QByteArray crcFailures;  // "name : CRC32" + byte 31 per damaged file
    QByteArray failure;      // why the data connection ended it: "disk-full", "stalled", ...
};

// The receiving end of file-data connections. Runs on the listener's
// connection threads: it reads the header that follows "KestravaF:", decides
// whether the data is expected, and stores it. Nothing is written unless it
// was asked for: the files of the running reception (from its contact's
// address, on the one connection that carries them), or a picture or page
// that this workstation requested from that contact. Anything else closes
// the connection without creating a file.
//
// The main thread drives the reception's life (offer, start, end) and reads
// its status; the two meet under one lock, and the main thread never touches
// a received file.
class tFileReceiver {
public:
    struct tConfig {
        int32_t ownUid = 0;
        QByteArray wireKey;
        tFolders folders;
        int stallTimeoutMs = 60000;  // a file connection silent this long has failed
    };
    // Called on the connection threads; they must hand over to the main
    // thread themselves.
    struct tEvents {
        std::function<void(const QByteArray& address, const QByteArray& reason)> refused;
        // The status changed (progress, a stored file, the end).
        std::function<void()> changed;
    };

    tFileReceiver(tConfig config, tEvents events);
    ~tFileReceiver();
    tFileReceiver(const tFileReceiver&) = delete;
    tFileReceiver& operator=(const tFileReceiver&) = delete;

    // --- connection threads -------------------------------------------------
    // One file-data line: rest is the text after "KestravaF:"; the raw data
    // is read from the reader, buffered bytes first. Answers whether the
    // listener may read further lines from the connection; a refused header
    // always ends it.
    bool ReceiveFileData(const QByteArray& rest, tLineReader& reader, int fd, const QByteArray& peer);

    // --- main thread: the reception --------------------------------------------
    // A new offer; false while a reception is waiting or running.
    bool Offer(int32_t uid, const QByteArray& address, int count, int64_t total, const QByteArray& firstName);
    // The user accepted: data may now arrive into the destination.
    void Start(tFolderHandle destination, const QString& folder);
    // Ends a waiting or running reception from this side (the user closed it,
    // the sender stopped or failed, or the start failed). The connection is
    // woken, and the file being written is deleted. False when there was
    // nothing to end.
    bool End(tReceiveState state);
    // A percent the sender reported: the bar only moves forward.
    void SenderPercent(int percent);
    tReceptionStatus Status() const;
    // The connection thread ended the reception by a fault: FileAbort is due.
    bool TakeAbortRequest();
    // Every byte and every file arrived: the reception may complete once the
    // stored files are presented.
    bool CompletionPending() const;
    void Complete();

    // --- main thread: requested payloads -----------------------------------------
    // A picture or page asked from the contact at the address; false when one
    // of that kind is already awaited from it.
    bool Expect(int32_t uid, tFileDataKind kind, const QByteArray& address, int timeoutMs);
    void ForgetExpectation(int32_t uid, tFileDataKind kind);

    tReceivedFilesList& ReceivedFilesList() { return list_; }

private:
    struct tReception {
        uint64_t generation = 0;
        tReceptionStatus status;
        tFolderHandle destination;
        int boundFd = -1;  // the connection that carries the files
        bool abortRequested = false;
        bool completePending = false;
    };
    struct tExpectation {
        QByteArray address;
        QDeadlineTimer deadline;
    };
    class tTransferConnection;

    bool ReceiveTransfer(const tFileHeader& header, tLineReader& reader, int fd, const QByteArray& peer);
    bool ReceivePayload(const tFileHeader& header, tLineReader& reader, const QByteArray& peer);
    bool Refuse(const QByteArray& peer, const QByteArray& reason);
    void Notify();

    const tConfig config_;
    const tEvents events_;
    mutable std::mutex mutex_;
    tReception reception_;
    std::map<std::pair<int32_t, int>, tExpectation> expectations_;
    tReceivedFilesList list_;
};

}  // namespace kestrava
