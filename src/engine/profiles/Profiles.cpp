/*
 * Keeps the own profile and the contacts' profiles in step with the network. The constructor
 * registers handlers for the four profile messages, gives the outbox the AboutUser arguments, and
 * takes over received pictures and the picture refresh of message windows. The destructor clears
 * the picture callbacks and waits for the worker pool. An incoming AboutUser line writes the
 * checksums and details of a contact into the contact table. Those checksums then decide whether a
 * message window asks for the small picture and whether the profile window asks for the big photo.
 * A received picture is checked on the pool, then Stored records it on this object's thread and
 * emits pictureStored.
 */
#include "profiles/Profiles.h"

#include "app/CallAndWait.h"
#include "app/ErrorLog.h"
#include "app/Folders.h"
#include "app/Settings.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Crc32.h"
#include "base/DateTime.h"
#include "contacts/Contacts.h"
#include "contacts/ProfilePictures.h"
#include "files/FileNames.h"
#include "files/FileTransfers.h"
#include "messaging/MessageWindows.h"
#include "net/Dispatcher.h"
#include "net/Outbox.h"
#include "profiles/PictureCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrava {

namespace {

// A received picture was dropped: a name that is no picture's, a file that
// is not a picture within the limits, or a store that failed.
constexpr int kErrorPictureRefused = 75;

// The message returned to the user when a chosen own picture fails the check.
const QString kBadPicture = QStringLiteral("Неверный формат картинки!");

}  // namespace

tProfiles::tProfiles(int32_t ownUid, const tFolders& folders, tSettings& settings, tContacts& contacts, tOutbox& outbox,
                     tDispatcher& dispatcher, tFileTransfers& files, tMessageWindows& windows, tErrorLog& errorLog)
    : ownUid_(ownUid),
      folders_(folders),
      settings_(settings),
      contacts_(contacts),
      outbox_(outbox),
      files_(files),
      windows_(windows),
      errorLog_(errorLog)
{
    // Picture checks are short; a few at a time keep a burst from taking
    // every core.
    checks_.setMaxThreadCount(2);
    // Of the four network handlers, only ReceiveAboutUser ever reports a line as refused.
    dispatcher.On(tNetMessage::AboutUser, [this](const tReceived& line) { return ReceiveAboutUser(line); });
    dispatcher.On(tNetMessage::NeedMiniPhoto, [this](const tReceived& line) { return AnswerNeedMiniPhoto(line); });
    dispatcher.On(tNetMessage::NeedBigPhotoAndAbout,
                  [this](const tReceived& line) { return AnswerNeedBigPhotoAndAbout(line); });
    dispatcher.On(tNetMessage::About, [this](const tReceived& line) { return ReceiveAbout(line); });
    // Asked per receiver, because the small picture announced can be a different one for each
    // contact.
    outbox.SetArguments(tNetMessage::AboutUser, [this](int32_t receiver) { return AboutUserArgs(receiver); });
    files.SetPayloadConsumer(
        tFileDataKind::SmallPicture,
        [this](int32_t uid, const QString& path, const QByteArray& name) { StoreSmallPicture(uid, path, name); });
    files.SetPayloadConsumer(tFileDataKind::BigPhoto,
                             [this](int32_t uid, const QString& path, const QByteArray&) { StoreBigPhoto(uid, path); });
    windows.SetPictureRefresh(
        [this](tWindow4Contact& window, bool justConnected) { RefreshContactPicture(window, justConnected); });
}

tProfiles::~tProfiles()
{
    // Nothing may call back into a subsystem that is gone.
    windows_.SetPictureRefresh({});
    files_.SetPayloadConsumer(tFileDataKind::SmallPicture, {});
    files_.SetPayloadConsumer(tFileDataKind::BigPhoto, {});
    // The checks capture this object; none may still run once its members are destroyed.
    checks_.waitForDone();
}

int tProfiles::ContactIndex(int32_t uid) const
{
    // Negative when the uid is not in the contact table; every caller tests that before indexing
    // ContactTable.
    return contacts_.FindContactByUid(uid);
}

QString tProfiles::SettingsPath() const
{
    return folders_.UserFile(ownUid_, tUserFileKind::Settings);
}

QString tProfiles::OwnSmallBase() const
{
    // The base the own small picture's name is built from: StorePicture adds the extension, and
    // ResolvePicture finds the file that is actually there.
    return folders_.UserFile(ownUid_, tUserFileKind::SmallPhoto);
}

// --- the own profile ------------------------------------------------------------------

tOwnAbout tProfiles::OwnAbout() const
{
    return ReadOwnAbout(SettingsPath());
}

bool tProfiles::SaveOwnAbout(const tOwnAbout& about)
{
    // settings_ changes before the file is written, so AboutUserArgs announces the new values even
    // when the write fails.
    settings_.UserAppointment = about.appointment.trimmed();
    settings_.UserPhone = about.phone.trimmed();
    settings_.UserBirthday = about.birthday;
    return WriteOwnAbout(SettingsPath(), about);
}

QString tProfiles::OwnSmallPicture() const
{
    return ResolvePicture(OwnSmallBase());
}

QString tProfiles::OwnBigPhoto() const
{
    return folders_.UserFile(ownUid_, tUserFileKind::LargePhoto);
}

QString tProfiles::SetOwnSmallPicture(const QString& source)
{
    const QString extension = PictureExtension(source);
    // An empty extension means the source's name is no picture's; the content must also pass the
    // small-picture limits.
    if (extension.isEmpty() || !IsSoundPicture(source, SmallPictureLimits())) return kBadPicture;
    const QString stored = StorePicture(source, OwnSmallBase(), extension, true);
    // StorePicture returns the stored path, empty on failure; the cache and the remembered source
    // change only after it succeeds.
    if (stored.isEmpty()) return QStringLiteral("Не удалось сохранить картинку ") + OwnSmallBase() + extension;
    crcCache_.Forget(stored);
    WriteOwnPictureSource(SettingsPath(), false, source);
    return {};
}

QString tProfiles::SetOwnBigPhoto(const QString& source)
{
    if (!IsSoundPicture(source, BigPhotoLimits())) return kBadPicture;
    // The bytes as they are: the peers get the very file, and a reader finds
    // the format from the content whatever the extension says.
    const QString target = OwnBigPhoto();
    if (!StoreFile(source, target, true)) return QStringLiteral("Не удалось сохранить картинку ") + target;
    crcCache_.Forget(target);
    WriteOwnPictureSource(SettingsPath(), true, source);
    return {};
}

bool tProfiles::ClearOwnSmallPicture()
{
    // The whole checksum cache is cleared here, not just one entry; the source is forgotten before
    // the file goes, and the result is RemovePicture's alone.
    crcCache_.Clear();
    WriteOwnPictureSource(SettingsPath(), false, {});
    return RemovePicture(OwnSmallBase());
}

bool tProfiles::ClearOwnBigPhoto()
{
    crcCache_.Forget(OwnBigPhoto());
    WriteOwnPictureSource(SettingsPath(), true, {});
    // True when there was no file to remove.
    return !QFileInfo::exists(OwnBigPhoto()) || QFile::remove(OwnBigPhoto());
}

QByteArray tProfiles::AboutUserArgs(int32_t receiverUid)
{
    const int index = ContactIndex(receiverUid);
    // A known receiver gets the checksum of the picture OwnPictureFor picks for it; an unknown one
    // gets the checksum of the own small picture.
    const QString small =
        index >= 0 ? OwnPictureFor(folders_, ownUid_, contacts_.ContactTable[size_t(index)]) : OwnSmallPicture();
    return ComposeAboutUser(settings_.UserAppointment, settings_.UserPhone, settings_.UserBirthday,
                            crcCache_.Crc(small), crcCache_.Crc(OwnBigPhoto()));
}

// --- the contacts' profiles ---------------------------------------------------------------

tHandled tProfiles::ReceiveAboutUser(const tReceived& line)
{
    tHandled refused;
    refused.refused = true;
    const std::optional<tAboutUserFields> fields = ParseAboutUser(line.fields);
    // Malformed fields or an unknown sender leave the table unchanged, and the line is refused.
    if (!fields) return refused;
    const int index = ContactIndex(line.senderUid);
    if (index < 0) return refused;
    tContact& c = contacts_.ContactTable[size_t(index)];
    c.MiniPhotoCRC = fields->miniCrc;
    c.BigPhotoCRC = fields->bigCrc;
    // The packed birthday becomes the table's date-time. Only a change in it schedules a save; the
    // checksums, phone and position are updated in memory.
    const tDateTime born = UnpackDateTime(fields->birthday);
    if (born != c.Birthday) contacts_.File().SaveSoon();  // the contacts file keeps it
    c.Birthday = born;
    c.Phone = fields->phone;
    c.Appointment = fields->appointment;
    emit aboutReceived(line.senderUid);
    return {};
}

tHandled tProfiles::AnswerNeedMiniPhoto(const tReceived& line)
{
    const int index = ContactIndex(line.senderUid);
    if (index < 0) return {};
    const tContact& c = contacts_.ContactTable[size_t(index)];
    // The picture chosen for this contact. When there is none, or it is no regular file, nothing
    // is sent, but the request still counts as handled.
    const QString path = OwnPictureFor(folders_, ownUid_, c);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    // Sent to the address the contact is known by, never to whoever asks;
    // a file the settings name goes only if it is a picture after all.
    files_.SendFileData(c.IP, c.UID, OutgoingFileName(QFileInfo(path).fileName()), path, tFileDataKind::SmallPicture,
                        [](const QString& file) { return IsSoundPicture(file, SmallPictureLimits()); });
    return {};
}

tHandled tProfiles::AnswerNeedBigPhotoAndAbout(const tReceived& line)
{
    const int index = ContactIndex(line.senderUid);
    if (index < 0) return {};
    const tContact& c = contacts_.ContactTable[size_t(index)];
    // The big photo goes only when the file exists; the AboutUser and About lines below are queued
    // either way.
    if (QFileInfo(OwnBigPhoto()).isFile())
        files_.SendFileData(c.IP, c.UID, {}, OwnBigPhoto(), tFileDataKind::BigPhoto,
                            [](const QString& file) { return IsSoundPicture(file, BigPhotoLimits()); });
    // The position, phone and birthday as saved now: a contact on-line since
    // before the save knows them only from the handshake.
    outbox_.SendNetMessage(tNetMessage::AboutUser, tSendMode::Queued, tQueueId::Handshake, 0, c.UID, {}, c.IP);
    // Read back from the settings file rather than settings_, so the About text sent is the one
    // WriteOwnAbout last stored.
    const tOwnAbout about = OwnAbout();
    outbox_.SendNetMessage(tNetMessage::About, tSendMode::Queued, tQueueId::Handshake, 0, c.UID,
                           EncodeBase64(ToCp1251(about.aboutSelf)), c.IP);
    return {};
}

tHandled tProfiles::ReceiveAbout(const tReceived& line)
{
    // Never kept: it is shown while the contact's profile is open.
    if (line.senderUid == 0 || line.senderUid != shownUid_) return {};
    QByteArray fields = line.fields;
    // Only the part before the first colon is decoded; a line without a colon is decoded whole.
    const QByteArray text = DecodeBase64(fields.left(fields.indexOf(':') < 0 ? fields.size() : fields.indexOf(':')));
    // The decoded bytes are capped at four times kMaxAboutSelf, 2048, before they are converted.
    emit aboutText(line.senderUid, FromCp1251(text.left(4 * kMaxAboutSelf)));
    return {};
}

void tProfiles::OpenContactProfile(int32_t uid)
{
    const int index = ContactIndex(uid);
    if (index < 0) return;
    // Set even for an off-line contact, so an About line from it is still shown until
    // CloseProfile.
    shownUid_ = uid;
    const tContact& c = contacts_.ContactTable[size_t(index)];
    const QString big = folders_.ContactLargePhoto(ownUid_, uid);
    // A contact that announces no big photo has any stored one removed, so no stale photo is
    // shown.
    if (c.BigPhotoCRC == 0u && QFileInfo::exists(big)) QFile::remove(big);
    if (!IsOnlineStatus(c.Status)) return;
    // The About text is asked for every time; the photo is taken only when
    // the contact has one.
    if (c.BigPhotoCRC && *c.BigPhotoCRC != 0) files_.ExpectFileData(uid, tFileDataKind::BigPhoto);
    outbox_.SendNetMessage(tNetMessage::NeedBigPhotoAndAbout, tSendMode::Queued, tQueueId::Handshake, 0, uid, {}, c.IP);
}

QString tProfiles::ContactSmallPicture(int32_t uid) const
{
    const QString path = ContactPictureFile(folders_, ownUid_, uid);
    // Resolved from the uid alone; empty when no regular file is there.
    return QFileInfo(path).isFile() ? path : QString();
}

QString tProfiles::ContactBigPhoto(int32_t uid) const
{
    const int index = ContactIndex(uid);
    const QString path = folders_.ContactLargePhoto(ownUid_, uid);
    if (index < 0 || !QFileInfo(path).isFile()) return {};
    const tContact& c = contacts_.ContactTable[size_t(index)];
    const bool offline = c.Status == tStatusesOnline::Offline || c.Status == tStatusesOnline::OffComp;
    // For an on-line contact, the photo must match the checksum last announced, and an unknown
    // checksum gives empty. An off-line contact's stored photo is returned as it is.
    return offline || (c.BigPhotoCRC && FileCrc32(path) == *c.BigPhotoCRC) ? path : QString();
}

void tProfiles::RefreshContactPicture(tWindow4Contact& window, bool justConnected)
{
    const int index = window.Contact();
    if (index < 0) return;
    const tContact& c = contacts_.ContactTable[size_t(index)];
    // A checksum known to be 0 means the contact has no picture: the stored one is dropped and the
    // window updated.
    if (c.MiniPhotoCRC == 0u) {
        RemovePicture(folders_.ContactSmallPhoto(ownUid_, c.UID));
        window.PhotoChanged();
        return;
    }
    // Unknown until the contact's AboutUser arrives; then asked only of a
    // contact on-line, and only once while an answer is awaited.
    if (!c.MiniPhotoCRC || window.PhotoChecksum() == *c.MiniPhotoCRC || !IsOnlineStatus(c.Status)) return;
    if (!files_.ExpectFileData(c.UID, tFileDataKind::SmallPicture)) return;
    // Right after connecting, the request is sent directly; otherwise it joins the handshake
    // queue.
    outbox_.SendNetMessage(tNetMessage::NeedMiniPhoto, justConnected ? tSendMode::Direct : tSendMode::Queued,
                           tQueueId::Handshake, 0, c.UID, {}, c.IP);
}

// --- received pictures ------------------------------------------------------------------

void tProfiles::StoreSmallPicture(int32_t uid, const QString& received, const QByteArray& name)
{
    // The extension comes from the name the sender gave. Without one, the file is deleted and
    // error 75 logged, with no check run.
    const QString extension = PictureExtension(IncomingFileName(name));
    if (extension.isEmpty()) {
        QFile::remove(received);
        errorLog_.ErrorLog(kErrorPictureRefused);
        return;
    }
    CheckThenStore(uid, received, folders_.ContactSmallPhoto(ownUid_, uid), extension);
}

void tProfiles::StoreBigPhoto(int32_t uid, const QString& received)
{
    CheckThenStore(uid, received, folders_.ContactLargePhoto(ownUid_, uid), {});
}

void tProfiles::CheckThenStore(int32_t uid, const QString& received, const QString& target, const QString& extension)
{
    // The big photo has no extension of its own.
    const bool big = extension.isEmpty();
    // Only IsSoundPicture and FileCrc32 run on the worker. The result comes back through a queued
    // call, so Stored and every touch of the contact table stay on this object's thread.
    StartOnPool(checks_, [this, uid, received, target, extension, big] {
        const bool sound = IsSoundPicture(received, big ? BigPhotoLimits() : SmallPictureLimits());
        // A file that fails the check carries checksum 0, and Stored then refuses it.
        const uint32_t crc = sound ? FileCrc32(received) : 0;
        QMetaObject::invokeMethod(
            this, [=, this] { Stored(uid, received, target, extension, sound, crc); }, Qt::QueuedConnection);
    });
}

void tProfiles::Stored(int32_t uid, const QString& received, const QString& target, const QString& extension,
                       bool sound, uint32_t crc)
{
    const bool big = extension.isEmpty();
    // Looked up again here, not taken from the call, because the table is read only on this thread
    // after the check.
    const int index = ContactIndex(uid);
    QString stored;
    // A workstation started without a login may have no Photo folder yet.
    if (sound && index >= 0 && QDir().mkpath(folders_.PhotoFolder(ownUid_))) {
        if (big)
            stored = StoreFile(received, target, false) ? target : QString();
        else
            stored = StorePicture(received, target, extension, false);
    }
    if (stored.isEmpty()) {
        // The cache and the checksums stay as they were.
        QFile::remove(received);
        errorLog_.ErrorLog(kErrorPictureRefused);
        return;
    }
    tContact& c = contacts_.ContactTable[size_t(index)];
    (big ? c.BigPhotoCRC : c.MiniPhotoCRC) = crc;
    if (!big) {
        // The message window is refreshed only when PhotoChanged reports a change; the big photo
        // updates no window.
        if (tWindow4Contact* window = windows_.Window(uid); window && window->PhotoChanged())
            windows_.RefreshMessageWindow(uid);
    }
    emit pictureStored(uid, big, crc, stored);
}

}  // namespace kestrava
