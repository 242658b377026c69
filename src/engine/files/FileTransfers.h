#pragma once
#include "app/ServicePost.h"
#include "files/FileDataSender.h"
#include "files/FileReceiver.h"
#include "files/FileSendingThread.h"
#include "files/TransferStates.h"
#include "net/Handler.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

class tClock;
class tContacts;
struct tContact;
class tDepartureSequence;
class tDispatcher;
class tErrorLog;
class tFrontend;
class tLineReader;
class tLoginSequence;
class tOutbox;
class tSupervisor;
struct tSettings;

// What the main thread sees of the outgoing transfer.
struct tSendingStatus {
    tSendState state = tSendState::None;
    int32_t uid = 0;
    QByteArray address;
    std::vector<tOutgoingFile> files;
    int64_t total = 0;
    int percent = 0;
    QByteArray currentFile;
    bool computingCrc = false;
    QDateTime started;
};

// The file-transfer subsystem: offering, accepting and streaming files
// between two contacts (one outgoing and one incoming transfer at a time),
// the file-data lines of the listener, and the pictures and pages that
// answer a request. It handles GetFilesByNet, WaitingFile, FileAbort,
// FileStopped, FileError and FilePart, each only from the contact of the
// transfer it concerns. The windows of the transfers are views over the two
// statuses and the signals. Main thread, except ReceiveFileData.
class tFileTransfers : public QObject {
    Q_OBJECT

public:
    struct tConfig {
        int32_t ownUid = 0;
        QByteArray ownAddress;
        uint16_t port = 9754;
        QByteArray wireKey;
        int connectTimeoutMs = 5000;
        // A file connection silent this long has failed; a blocked write too.
        int stallTimeoutMs = 60000;
        int64_t partSize = kFilePartSize;
        // How long a requested picture or page is awaited.
        int requestTimeoutMs = 120000;
    };
    using tPayloadConsumer = std::function<void(int32_t uid, const QString& path, const QByteArray& name)>;
    // Where the received-file notice is posted; without it, straight to the frontend.
    void SetServicePost(tServicePost post) { servicePost_ = std::move(post); }

    tFileTransfers(const tConfig& config, const tFolders& folders, const tSettings& settings, tContacts& contacts,
                   tOutbox& outbox, tDispatcher& dispatcher, tSupervisor& supervisor, tFrontend& frontend,
                   const tClock& clock, tErrorLog& errorLog, tLoginSequence& login, tDepartureSequence& departure);
    ~tFileTransfers() override;

    // The listener's hook for a "KestravaF:" line (connection threads).
    bool ReceiveFileData(const QByteArray& rest, tLineReader& reader, int fd, const QByteArray& peer);

    // --- sending ------------------------------------------------------------------
    // Offers the files to the contact (GetFilesByNet); empty when offered,
    // otherwise why not, in Russian.
    QString OfferFiles(int32_t uid, const QStringList& paths);
    // The user closes the sending side: FileStopped while it runs.
    void CancelSending();
    tSendingStatus Sending() const;

    // --- receiving ----------------------------------------------------------------
    // The get button: with several files and no automatic reception the user
    // is asked whether they go into a dated sub-folder, unless the answer
    // is given.
    void AcceptFiles(std::optional<bool> subfolder = std::nullopt);
    // The user closes the receiving side: FileAbort while it runs, and the
    // file being written is deleted.
    void CancelReception();
    tReceptionStatus Receiving() const { return receiver_.Status(); }
    // Where the files from the contact go, with a trailing "/".
    QString ReceivedFilesFolder(int32_t uid) const;

    // --- pictures and pages that answer a request ---------------------------------
    // Before asking the contact: only then is the answer stored.
    bool ExpectFileData(int32_t uid, tFileDataKind kind);
    bool SendFileData(const QByteArray& address, int32_t receiverUid, const QByteArray& name, const QString& path,
                      tFileDataKind kind, tFileDataSender::tCheck check = {});
    // Who takes a stored picture or page; without one it is deleted.
    void SetPayloadConsumer(tFileDataKind kind, tPayloadConsumer consumer);

    // --- duties -----------------------------------------------------------------------
    // Tells of the stored files, as many as a few milliseconds allow (a
    // picture or page alone); the reception completes after the last.
    void ProcessReceivedFile();
    // The notice and the folder of a completed reception.
    void PresentReceivedFiles();
    // Part files left over from an earlier run; at login.
    void SweepPartFiles();

signals:
    void offerReceived(int32_t uid, int count, qint64 total, const QByteArray& name);
    void sendStateChanged(int32_t uid, kestrava::tSendState state);
    void receiveStateChanged(int32_t uid, kestrava::tReceiveState state);
    void progressChanged(bool sending, int32_t uid, int percent);
    void fileReceived(int32_t uid, qint64 size, quint32 crc, bool crcOk, const QString& path);
    void fileRefused(const QByteArray& address, const QByteArray& reason);
    // After an automatic reception, when the contact's settings ask for it.
    void openFolderRequested(const QString& folder, bool minimized);

private:
    tHandled OfferReceived(const tReceived& line);
    tHandled StartSending(const tReceived& line);
    tHandled SenderAborted(const tReceived& line);
    tHandled ReceptionEnded(const tReceived& line, tReceiveState state);
    tHandled SenderProgress(const tReceived& line);

    void SetSendState(tSendState state);
    void RetireSendingThread();
    void SendingFinished(bool ok);
    void ReceptionChanged();
    void EmitReception();
    void RefuseReception(const QString& message);
    void CompleteReception();
    void Send(tNetMessage command, int32_t uid, const QByteArray& address, const QByteArray& argument = {});
    const tContact* ContactOf(int32_t uid) const;
    void StopAll();

    const tConfig config_;
    const tFolders& folders_;
    const tSettings& settings_;
    tContacts& contacts_;
    tOutbox& outbox_;
    tFrontend& frontend_;
    tServicePost servicePost_;
    const tClock& clock_;
    tErrorLog& errorLog_;

    tFileReceiver receiver_;
    tFileDataSender dataSender_;
    std::array<tPayloadConsumer, 3> consumers_;

    tSendingStatus sending_;
    std::unique_ptr<TFileSendingThread> sendingThread_;
    // Threads told to stop, kept until they have: the main thread never
    // waits for one.
    std::vector<std::unique_ptr<TFileSendingThread>> retiredThreads_;
    // Bumped for every transfer, so that a late report of an earlier one is
    // not taken for the current one.
    uint64_t sendingGeneration_ = 0;

    std::atomic<bool> receptionPosted_{false};
    tReceiveState shownReceiveState_ = tReceiveState::None;
    int shownReceivePercent_ = -1;
    QString pendingNotice_;
    QString pendingFolder_;
    bool pendingFolderMinimized_ = false;
    bool processing_ = false;
};

}  // namespace kestrava
