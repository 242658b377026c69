// The receiving side of a transfer: the offer, the get button, the ends the
// sender reports, and the completion once every stored file was presented.
#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "contacts/Contacts.h"
#include "files/FileTransfers.h"
#include "files/ReceiveFolder.h"
#include "files/SizeText.h"
#include "net/Outbox.h"

namespace kestrava {

namespace {
// Callers append the folder path, and sometimes the sizes, after the line break.
const QString kNoRoomForFiles = QStringLiteral("Недостаточно места на диске для приёма файлов:\r\n");
}

// The fields are count, first name and total, in that order. Data from an unknown contact and
// malformed fields are dropped without an answer: a count below 1, or a count or total that does
// not parse. Each branch returns an empty tHandled.
tHandled tFileTransfers::OfferReceived(const tReceived& line)
{
    const tContact* contact = ContactOf(line.senderUid);
    if (!contact) return {};
    QByteArray fields = line.fields;
    const std::optional<int32_t> count = ParseInt32(NextField(fields));
    const QByteArray name = NextField(fields);
    const std::optional<int64_t> total = ParseByteCount(NextField(fields), INT64_MAX);
    if (!count || *count < 1 || !total) return {};
    // Offer refuses while a reception is waiting or running. The sender then gets FileAbort.
    if (!receiver_.Offer(line.senderUid, contact->IP, *count, *total, name)) {
        // One reception at a time.
        Send(tNetMessage::FileAbort, line.senderUid, contact->IP);
        return {};
    }
    // The shown percent starts again at 0, so EmitReception reports the first nonzero percent of
    // this reception.
    shownReceivePercent_ = 0;
    emit offerReceived(line.senderUid, *count, *total, name);
    EmitReception();
    // Accepted after the dispatch, so that no question or message box opens
    // while a connection thread waits for the line to be handled.
    if (contact->AutoReceiveFiles)
        QMetaObject::invokeMethod(
            this, [this] { AcceptFiles(); }, Qt::QueuedConnection);
    return {};
}

void tFileTransfers::RefuseReception(const QString& message)
{
    // The uid and address are read before End so that FileAbort reaches the reception's contact.
    // When End finds nothing to end, neither the message nor the dialog appears.
    const tReceptionStatus status = receiver_.Status();
    if (!receiver_.End(tReceiveState::Error)) return;
    Send(tNetMessage::FileAbort, status.uid, status.address);
    EmitReception();
    frontend_.MessageDialog(message, tDialogKind::Error, mbOK);
}

// When the button is pressed after completion, it opens the folder. While waiting, it picks the
// destination, which may be a new subfolder. It then checks free space, starts the receiver and
// tells the sender WaitingFile. Each failure ends the reception with FileAbort and an error
// dialog.
void tFileTransfers::AcceptFiles(std::optional<bool> subfolder)
{
    const tReceptionStatus status = receiver_.Status();
    if (status.state == tReceiveState::Completed) {
        // After completion the button opens the folder.
        emit openFolderRequested(status.folder, false);
        return;
    }
    if (status.state != tReceiveState::Waiting) return;
    const tContact* contact = ContactOf(status.uid);
    const bool automatic = contact && contact->AutoReceiveFiles;
    const tReceiveRoot root =
        ReceivedFilesRoot(folders_, config_.ownUid, settings_.GlobalAltFilesFolder, contact, status.uid);
    tFolderHandle folder = root.Open();
    if (!folder.IsOpen()) return RefuseReception(QStringLiteral("Ошибка создания папки \r\n") + root.Path());
    QString path = root.Path();

    // A single file from a contact without automatic reception goes straight into the root.
    // Otherwise a timestamped subfolder may be used.
    if (status.count > 1 || automatic) {
        const QString name = clock_.Now().toString(QStringLiteral("yyyy.MM.dd__hh.mm.ss"));
        // The question is asked only when neither the contact's settings nor the caller decided.
        bool separate;
        if (automatic)
            separate = contact->FilesInSubfolders;
        else if (subfolder)
            separate = *subfolder;
        else
            separate = ConfirmDialog(
                frontend_, QStringLiteral("Поместить файлы в отдельную папку ") + name + QStringLiteral(" ?"));
        // The question let events run: the offer may be gone.
        if (receiver_.Status().state != tReceiveState::Waiting) return;
        // Descending creates the subfolder under the opened root, and the path given to the status
        // gets the same name with a trailing "/".
        if (separate) {
            folder = folder.Descend(name);
            if (!folder.IsOpen()) return RefuseReception(QStringLiteral("Ошибка создания папки\r\n") + path + name);
            path += name + u'/';
        }
    }
    // A negative FreeBytes means the space is unknown, and the check is skipped. With total 5000
    // and free 4000 the reception is refused. Free space equal to the total is enough.
    const int64_t free = folder.FreeBytes();
    if (free >= 0 && free < status.total)
        return RefuseReception(kNoRoomForFiles + path + QStringLiteral("\r\nНужно ") + SizeText(status.total) +
                               QStringLiteral(", свободно ") + SizeText(free) + u'.');
    // The receiver is put into Receiving before WaitingFile goes out, so the sender's data finds a
    // running reception.
    receiver_.Start(std::move(folder), path);
    Send(tNetMessage::WaitingFile, status.uid, status.address);
    EmitReception();
}

void tFileTransfers::CancelReception()
{
    const tReceptionStatus status = receiver_.Status();
    if (!receiver_.End(tReceiveState::Cancelled)) return;
    Send(tNetMessage::FileAbort, status.uid, status.address);
    EmitReception();
}

// The sender's end is taken only from the reception's own contact. The receiving-state signal
// follows only when End actually changed the state.
tHandled tFileTransfers::ReceptionEnded(const tReceived& line, tReceiveState state)
{
    if (line.senderUid != receiver_.Status().uid) return {};
    if (receiver_.End(state)) EmitReception();
    return {};
}

tHandled tFileTransfers::SenderProgress(const tReceived& line)
{
    if (line.senderUid != receiver_.Status().uid) return {};
    QByteArray fields = line.fields;
    // An unparsable percent is ignored. A parsed one is clamped and never lowers the bar.
    if (const std::optional<int32_t> percent = ParseInt32(NextField(fields))) {
        receiver_.SenderPercent(*percent);
        EmitReception();
    }
    return {};
}

void tFileTransfers::ReceptionChanged()
{
    // The connection thread asked for an abort after a fault. The fault is logged, the sender gets
    // FileAbort, and the new state is shown. Only a full disk opens a dialog.
    if (receiver_.TakeAbortRequest()) {
        const tReceptionStatus status = receiver_.Status();
        errorLog_.ErrorLog(kErrorReceptionFault);
        Send(tNetMessage::FileAbort, status.uid, status.address);
        EmitReception();
        // The other faults show in the reception's state; a full disk is the
        // user's to mend.
        if (status.failure == "disk-full")
            frontend_.MessageDialog(kNoRoomForFiles + status.folder, tDialogKind::Error, mbOK);
        return;
    }
    EmitReception();
}

void tFileTransfers::EmitReception()
{
    const tReceptionStatus status = receiver_.Status();
    // Progress is reported only while data counts, so the percent of a waiting or failed reception
    // stays hidden.
    const bool counting = status.state == tReceiveState::Receiving || status.state == tReceiveState::Completed;
    // Both signals fire only on change, compared with the values last shown.
    if (counting && status.percent != shownReceivePercent_) {
        shownReceivePercent_ = status.percent;
        emit progressChanged(false, status.uid, status.percent);
    }
    if (status.state != shownReceiveState_) {
        shownReceiveState_ = status.state;
        emit receiveStateChanged(status.uid, status.state);
    }
}

void tFileTransfers::CompleteReception()
{
    // Completion is applied first, so the state change and the 100 percent are emitted before any
    // notice is prepared.
    receiver_.Complete();
    EmitReception();
    const tReceptionStatus status = receiver_.Status();
    // CRC failures take precedence. The notice joins its heading and the failure list with byte
    // 31, and no new-file notice or folder opening follows.
    if (!status.crcFailures.isEmpty()) {
        pendingNotice_ = QStringLiteral("Возможно, были ошибки при передаче файлов:") + QChar(31) +
                         QString::fromUtf8(status.crcFailures);
        return;
    }
    const int index = contacts_.FindContactByUid(status.uid);
    if (index < 0) return;
    const tContact& contact = contacts_.ContactTable[size_t(index)];
    if (!contact.AutoReceiveFiles) return;
    if (contact.NoticeAboutNewFile) {
        // The "from" word comes from the chosen language file, with "От:" when that text is empty.
        QString from = ReadLanguageSection(LanguageFilePath(folders_.LanguagesFolder(), settings_.LanguageFile), "File")
                           .Text("File", "FromContact");
        if (from.isEmpty()) from = QStringLiteral("От:");
        pendingNotice_ =
            QStringLiteral("Были приняты файлы. ") + from + u' ' + FromCp1251(contacts_.DisplayName(index));
    }
    if (contact.AutoOpenFolder) {
        pendingFolder_ = status.folder;
        pendingFolderMinimized_ = contact.OpenFolderInMinimize;
    }
}

}  // namespace kestrava
