// The subsystem's wiring: the handlers it registers, its tick duties, its
// login and departure steps, and the pictures and pages that answer a
// request. The two sides of a transfer are in FileSending.cpp and
// FileReceiving.cpp.
#include "files/FileTransfers.h"

#include "app/DepartureSequence.h"
#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "app/LoginSequence.h"
#include "app/Settings.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "files/ReceiveFolder.h"
#include "net/Dispatcher.h"
#include "net/Outbox.h"
#include "presence/Supervisor.h"

#include <QElapsedTimer>
#include <QFile>

namespace kestrava {

namespace {
// A failure inside the duty that presents received files.
constexpr int kErrorFileDuty = 74;
// How long one tick may spend telling of stored files.
constexpr int kTickBudgetMs = 4;
}  // namespace

// The constructor builds the receiver and the data sender from the one config, then registers six
// message handlers, two tick duties, a login step and a departure step. Every registration
// captures this, so each one is only sound while this object lives.
tFileTransfers::tFileTransfers(const tConfig& config, const tFolders& folders, const tSettings& settings,
                               tContacts& contacts, tOutbox& outbox, tDispatcher& dispatcher, tSupervisor& supervisor,
                               tFrontend& frontend, const tClock& clock, tErrorLog& errorLog, tLoginSequence& login,
                               tDepartureSequence& departure)
    : config_(config),
      folders_(folders),
      settings_(settings),
      contacts_(contacts),
      outbox_(outbox),
      frontend_(frontend),
      clock_(clock),
      errorLog_(errorLog),
      receiver_({.ownUid = config.ownUid,
                 .wireKey = config.wireKey,
                 .folders = folders,
                 .stallTimeoutMs = config.stallTimeoutMs},
                {.refused =
                     [this](const QByteArray& address, const QByteArray& reason) {
                         // The refusal is posted to this object's own thread, so the diagnostic
                         // and the signal happen there whichever thread refuses. The address and
                         // reason are captured by value because the references passed in need not
                         // live until the queued call runs.
                         QMetaObject::invokeMethod(
                             this,
                             [this, address, reason] {
                                 outbox_.Diagnostics(QStringLiteral("Отклонены данные файла от ") +
                                                     QString::fromLatin1(address) + QStringLiteral(": ") +
                                                     QString::fromLatin1(reason));
                                 emit fileRefused(address, reason);
                             },
                             Qt::QueuedConnection);
                     },
                 .changed =
                     [this] {
                         // One pending hand-over at a time, however fast the
                         // data comes.
                         if (!receptionPosted_.exchange(true))
                             QMetaObject::invokeMethod(
                                 this,
                                 [this] {
                                     // This is cleared before ReceptionChanged runs, so a change
                                     // that arrives during or after the hand-over posts a fresh
                                     // one instead of being lost. For example, if three blocks
                                     // arrive before the main thread wakes, only the first
                                     // exchange returns false and posts, and one ReceptionChanged
                                     // covers all three.
                                     receptionPosted_ = false;
                                     ReceptionChanged();
                                 },
                                 Qt::QueuedConnection);
                     }}),
      dataSender_({.port = config.port,
                   .sourceAddress = config.ownAddress,
                   .ownUid = config.ownUid,
                   .wireKey = config.wireKey,
                   .connectTimeoutMs = config.connectTimeoutMs,
                   .writeTimeoutMs = config.stallTimeoutMs})
{
    dispatcher.On(tNetMessage::GetFilesByNet, [this](const tReceived& l) { return OfferReceived(l); });
    dispatcher.On(tNetMessage::WaitingFile, [this](const tReceived& l) { return StartSending(l); });
    dispatcher.On(tNetMessage::FileAbort, [this](const tReceived& l) { return SenderAborted(l); });
    // FileStopped and FileError share one handler and differ only in the end state passed to
    // ReceptionEnded.
    dispatcher.On(tNetMessage::FileStopped,
                  [this](const tReceived& l) { return ReceptionEnded(l, tReceiveState::Stopped); });
    dispatcher.On(tNetMessage::FileError,
                  [this](const tReceived& l) { return ReceptionEnded(l, tReceiveState::Error); });
    dispatcher.On(tNetMessage::FilePart, [this](const tReceived& l) { return SenderProgress(l); });
    // The numbers after each duty are the error codes the supervisor is given for a failure inside
    // that duty.
    supervisor.AddDuty(
        tTickStage::ReceivedFiles, [this] { PresentReceivedFiles(); }, kErrorFileDuty);
    supervisor.AddDuty(
        tTickStage::ReceivedFileProcessing, [this] { ProcessReceivedFile(); }, kErrorPayloadLost);
    // After the contacts and their settings: their own folders are swept too.
    login.Add(tLoginStage::ReadContacts, [this] { SweepPartFiles(); });
    // StopAll may run twice, here at departure and again in the destructor.
    departure.Add(tDepartureStage::StopTimers, [this](const tDepartureContext&) { StopAll(); });
}

tFileTransfers::~tFileTransfers()
{
    // Runs StopAll, so transfers are also stopped when no departure sequence ran first.
    StopAll();
}

// Stops both sides without waiting. The current and retired sending threads are told to terminate,
// a running send is marked Stopped, and the receiver ends as Cancelled.
void tFileTransfers::StopAll()
{
    // The peers notice the connections closing; nothing more is sent now.
    if (sendingThread_) sendingThread_->Terminate();
    for (const auto& thread : retiredThreads_) thread->Terminate();
    // A send state that is not running is left as it is, so a finished transfer keeps its outcome.
    if (IsRunning(sending_.state)) sending_.state = tSendState::Stopped;
    receiver_.End(tReceiveState::Cancelled);
}

// Connection threads call this, so it only forwards to the receiver and touches none of this
// object's main-thread fields.
bool tFileTransfers::ReceiveFileData(const QByteArray& rest, tLineReader& reader, int fd, const QByteArray& peer)
{
    return receiver_.ReceiveFileData(rest, reader, fd, peer);
}

void tFileTransfers::Send(tNetMessage command, int32_t uid, const QByteArray& address, const QByteArray& argument)
{
    // Every subsystem message goes through the outbox's File queue in queued mode, to the address
    // given rather than one looked up from the uid.
    outbox_.SendNetMessage(command, tSendMode::Queued, tQueueId::File, 0, uid, argument, address);
}

const tContact* tFileTransfers::ContactOf(int32_t uid) const
{
    const int index = contacts_.FindContactByUid(uid);
    // FindContactByUid answers a negative index for an unknown uid, which becomes nullptr.
    return index < 0 ? nullptr : &contacts_.ContactTable[size_t(index)];
}

QString tFileTransfers::ReceivedFilesFolder(int32_t uid) const
{
    // A null contact, that is an unknown uid, skips the contact's own folder and falls to the
    // global or default folder.
    return kestrava::ReceivedFilesFolder(folders_, config_.ownUid, settings_.GlobalAltFilesFolder, ContactOf(uid), uid);
}

bool tFileTransfers::ExpectFileData(int32_t uid, tFileDataKind kind)
{
    const tContact* contact = ContactOf(uid);
    // Only picture and page kinds can be expected. The receiver then waits for them from the
    // contact's recorded IP for requestTimeoutMs.
    if (!contact || IsTransferKind(kind)) return false;
    return receiver_.Expect(uid, kind, contact->IP, config_.requestTimeoutMs);
}

bool tFileTransfers::SendFileData(const QByteArray& address, int32_t receiverUid, const QByteArray& name,
                                  const QString& path, tFileDataKind kind, tFileDataSender::tCheck check)
{
    return dataSender_.SendFileData(address, receiverUid, name, path, kind, {}, std::move(check));
}

void tFileTransfers::SetPayloadConsumer(tFileDataKind kind, tPayloadConsumer consumer)
{
    // Transfer kinds are never stored, since their records go out as fileReceived signals.
    // consumers_ holds three entries indexed by kind, so every other kind must be below 3.
    if (!IsTransferKind(kind)) consumers_[size_t(kind)] = std::move(consumer);
}

void tFileTransfers::ProcessReceivedFile()
{
    // A signal handler or consumer that reaches this duty again while it runs returns at once
    // instead of starting a second loop.
    if (processing_) return;
    processing_ = true;
    // Finished retired threads are dropped here, on the main thread, which never blocks waiting
    // for one.
    std::erase_if(retiredThreads_, [](const auto& thread) { return thread->Finished(); });
    // Stored files only need telling, so a tick takes as many as a few
    // milliseconds allow: ten thousand small files must not take ten
    // thousand ticks. A picture or page is handed over alone.
    QElapsedTimer budget;
    budget.start();
    bool more = true;
    // The budget is checked before a record is taken, so the first record is always handled and
    // one taken at 3.9 ms still completes. For example, at 0.1 ms per stored file about forty are
    // told in a tick.
    while (more && budget.elapsed() < kTickBudgetMs) {
        std::optional<tReceivedFiles> record = receiver_.ReceivedFilesList().TakeFirst();
        if (!record) {
            // Completion waits until the list is empty, so its notice follows every record stored
            // so far.
            if (receiver_.CompletionPending()) CompleteReception();
            break;
        }
        if (IsTransferKind(record->kind)) {
            emit fileReceived(record->senderUid, record->size, record->crc, record->crcOk, record->path);
            // The loop goes back to its condition with more still true, so transfer records keep
            // draining within the budget.
            continue;
        }
        more = false;
        if (const tPayloadConsumer& consume = consumers_[size_t(record->kind)];
            consume && ContactOf(record->senderUid)) {
            consume(record->senderUid, record->path, record->name);
        } else {
            // Nobody asked for it any more; it must not pile up.
            QFile::remove(record->path);
            errorLog_.ErrorLog(kErrorPayloadLost);
        }
    }
    processing_ = false;
}

void tFileTransfers::PresentReceivedFiles()
{
    if (!pendingNotice_.isEmpty()) {
        // The pending notice is emptied before posting, so a post that leads back into this duty
        // does not show it twice.
        const QString notice = std::exchange(pendingNotice_, {});
        // A service post set through SetServicePost takes precedence over the frontend.
        if (servicePost_)
            servicePost_(notice, true);
        else
            frontend_.PostServiceMessage(notice, true);
    }
    if (!pendingFolder_.isEmpty()) emit openFolderRequested(std::exchange(pendingFolder_, {}), pendingFolderMinimized_);
}

void tFileTransfers::SweepPartFiles()
{
    // Depth: the contact's folder, then a dated sub-folder.
    kestrava::SweepPartFiles(folders_.ReceivedFilesFolder(config_.ownUid), 2);
    // The global folder needs depth 2 because files land in global/UID and then possibly a dated
    // sub-folder. The default folder is laid out as RcvdFiles/UID in the same way.
    if (UsableFilesFolder(settings_.GlobalAltFilesFolder)) kestrava::SweepPartFiles(settings_.GlobalAltFilesFolder, 2);
    for (const tContact& contact : contacts_.ContactTable) {
        const QString own = FromCp1251(contact.AltFolder4Files);
        // Only contacts that receive automatically have their own folder used, the same rule
        // ReceivedFilesRoot applies, so only theirs are swept, one level deep. AltFolder4Files is
        // CP1251 and is decoded first.
        if (contact.AutoReceiveFiles && UsableFilesFolder(own)) kestrava::SweepPartFiles(own, 1);
    }
}

}  // namespace kestrava
