// The sending side of a transfer: the offer, the start on WaitingFile, the
// sending thread's reports and the ends.
#include "app/ErrorLog.h"
#include "base/Clock.h"
#include "contacts/Contacts.h"
#include "files/FileNames.h"
#include "files/FileTransfers.h"
#include "files/SendData.h"
#include "net/Outbox.h"

#include <unistd.h>
#include <QFileInfo>

namespace kestrava {

// Answers an error text, or an empty string once the offer went out. Each file is opened to prove
// it is readable and to take its size. That size is what the offer promises, and the sending
// thread refuses a file whose size changed since.
QString tFileTransfers::OfferFiles(int32_t uid, const QStringList& paths)
{
    if (IsRunning(sending_.state)) return QStringLiteral("Файлы уже передаются; дождитесь окончания передачи.");
    const tContact* contact = ContactOf(uid);
    if (!contact || contact->IP.isEmpty()) return QStringLiteral("Нет такого контакта.");
    if (paths.isEmpty()) return QStringLiteral("Не выбраны файлы.");
    std::vector<tOutgoingFile> files;
    int64_t total = 0;
    for (const QString& path : paths) {
        const tLocalFile local = OpenLocalFile(path);
        // One unreadable file refuses the whole offer, and the earlier files are not kept.
        if (local.fd < 0) return QStringLiteral("Не удаётся прочитать файл\r\n") + path;
        ::close(local.fd);
        files.push_back({path, OutgoingFileName(QFileInfo(path).fileName()), local.size});
        total += local.size;
    }
    // The old thread is retired before the generation rises, so its reports still queued are
    // dropped.
    RetireSendingThread();
    ++sendingGeneration_;
    sending_ = tSendingStatus{};
    sending_.uid = uid;
    sending_.address = contact->IP;
    sending_.files = std::move(files);
    sending_.total = total;
    // The offer line is count, first wire name and total. Three files of 10, 20 and 30 bytes give
    // "3:" + first name + ":60".
    Send(tNetMessage::GetFilesByNet, uid, sending_.address,
         QByteArray::number(qsizetype(sending_.files.size())) + ':' + sending_.files.front().name + ':' +
             QByteArray::number(total));
    SetSendState(tSendState::Waiting);
    return {};
}

tSendingStatus tFileTransfers::Sending() const
{
    // The stored status is merged with the running thread's current file and CRC flag, which the
    // thread only exposes through Activity.
    tSendingStatus status = sending_;
    if (sendingThread_) {
        const TFileSendingThread::tActivity activity = sendingThread_->Activity();
        status.currentFile = activity.file;
        status.computingCrc = activity.computingCrc;
    }
    return status;
}

void tFileTransfers::SetSendState(tSendState state)
{
    sending_.state = state;
    emit sendStateChanged(sending_.uid, state);
}

void tFileTransfers::RetireSendingThread()
{
    if (!sendingThread_) return;
    // Terminate does not wait for the thread. The thread is kept in retiredThreads_ instead of
    // being destroyed here, because its destructor joins.
    sendingThread_->Terminate();
    retiredThreads_.push_back(std::move(sendingThread_));
}

tHandled tFileTransfers::StartSending(const tReceived& line)
{
    // WaitingFile counts only from a known contact, from the uid of the offer, and while the offer
    // is still waiting. A repeated line cannot start a second thread.
    if (line.contact < 0 || line.senderUid != sending_.uid || sending_.state != tSendState::Waiting) return {};
    // The data goes where the contact is known to be, not where the line
    // came from.
    const tContact* contact = ContactOf(sending_.uid);
    const QByteArray address = contact && !contact->IP.isEmpty() ? contact->IP : sending_.address;
    // The generation at start identifies this transfer's reports. A later OfferFiles raises it and
    // silences them.
    const uint64_t generation = sendingGeneration_;
    // The thread's reports reach the main thread as queued calls, dropped
    // when another transfer has begun meanwhile.
    auto post = [this, generation](std::function<void()> work) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, work = std::move(work)] {
                if (generation == sendingGeneration_) work();
            },
            Qt::QueuedConnection);
    };
    TFileSendingThread::tCallbacks callbacks;
    // Each new percent is stored, sent to the receiver as FilePart and shown. This happens on the
    // main thread, through post.
    callbacks.progress = [this, post](int percent) {
        post([this, percent] {
            sending_.percent = percent;
            outbox_.SendNetMessage(tNetMessage::FilePart, tSendMode::Direct, tQueueId::File, 0, sending_.uid,
                                   QByteArray::number(percent), sending_.address);
            emit progressChanged(true, sending_.uid, percent);
        });
    };
    callbacks.finished = [this, post](bool ok) { post([this, ok] { SendingFinished(ok); }); };

    // The job copies the file list and settings, so the thread never reads sending_. The stall
    // timeout doubles as the thread's write timeout.
    sendingThread_ =
        std::make_unique<TFileSendingThread>(TFileSendingThread::tJob{.address = address,
                                                                      .port = config_.port,
                                                                      .sourceAddress = config_.ownAddress,
                                                                      .receiverUid = sending_.uid,
                                                                      .ownUid = config_.ownUid,
                                                                      .wireKey = config_.wireKey,
                                                                      .files = sending_.files,
                                                                      .total = sending_.total,
                                                                      .partSize = config_.partSize,
                                                                      .connectTimeoutMs = config_.connectTimeoutMs,
                                                                      .writeTimeoutMs = config_.stallTimeoutMs},
                                             std::move(callbacks));
    sendingThread_->Start();
    sending_.started = clock_.Now();
    SetSendState(tSendState::Sending);
    return {};
}

void tFileTransfers::SendingFinished(bool ok)
{
    // A finish reported after a cancel or an abort is ignored, because those already left the
    // Sending state.
    if (sending_.state != tSendState::Sending) return;
    RetireSendingThread();
    if (ok) {
        // A success shows 100 even when the last reported percent was lower.
        if (sending_.percent != 100) emit progressChanged(true, sending_.uid, sending_.percent = 100);
        SetSendState(tSendState::Completed);
        return;
    }
    errorLog_.ErrorLog(kErrorSendingFault);
    // The receiver learns of it, even when no connection could be made.
    Send(tNetMessage::FileError, sending_.uid, sending_.address);
    SetSendState(tSendState::Error);
}

// The receiver ended it, so nothing is sent back. Only the thread is stopped.
tHandled tFileTransfers::SenderAborted(const tReceived& line)
{
    if (line.senderUid != sending_.uid || !IsRunning(sending_.state)) return {};
    RetireSendingThread();
    SetSendState(tSendState::Aborted);
    return {};
}

// Waiting or sending is stopped here. FileStopped tells the receiver, which ends its reception by
// the sender's report.
void tFileTransfers::CancelSending()
{
    if (!IsRunning(sending_.state)) return;
    RetireSendingThread();
    Send(tNetMessage::FileStopped, sending_.uid, sending_.address);
    SetSendState(tSendState::Stopped);
}

}  // namespace kestrava
