#pragma once
#include "net/Handler.h"
#include "profiles/PictureCrcCache.h"
#include "profiles/ProfileFields.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <optional>

namespace kestrava {

class tContacts;
class tDispatcher;
class tErrorLog;
class tFileTransfers;
class tFolders;
class tMessageWindows;
class tOutbox;
class tWindow4Contact;
struct tSettings;

// The own profile and the profiles of the contacts: the [AboutUser] section
// and the own pictures, what AboutUser announces and receives, the picture
// requests and their answers, the cache of the contacts' pictures in Photo/,
// and the About text of the profile shown. Main thread; pictures from peers
// are checked on a worker before they are stored.
class tProfiles : public QObject {
    Q_OBJECT

public:
    tProfiles(int32_t ownUid, const tFolders& folders, tSettings& settings, tContacts& contacts, tOutbox& outbox,
              tDispatcher& dispatcher, tFileTransfers& files, tMessageWindows& windows, tErrorLog& errorLog);
    ~tProfiles() override;

    // --- the own profile --------------------------------------------------------------
    tOwnAbout OwnAbout() const;
    // Saves what the profile window saves; false when the file could not be
    // written (the profile in memory changes regardless).
    bool SaveOwnAbout(const tOwnAbout& about);
    // UserFolder/UID.jpg + the extension, resolved; UserFolder/UID.jpeg.
    QString OwnSmallPicture() const;
    QString OwnBigPhoto() const;
    // A new own picture from the file: checked first, then stored, and the
    // file remembered as where the next choice starts. Empty when done,
    // otherwise the message for the user; on failure nothing changes.
    QString SetOwnSmallPicture(const QString& source);
    QString SetOwnBigPhoto(const QString& source);
    // Removes the own picture and forgets where it came from.
    bool ClearOwnSmallPicture();
    bool ClearOwnBigPhoto();
    // The AboutUser fields for the receiver.
    QByteArray AboutUserArgs(int32_t receiverUid);

    // --- the contacts' profiles -------------------------------------------------------
    // The contact's profile window opens: its big photo and About text are
    // asked for, and About lines for it are shown until CloseProfile.
    void OpenContactProfile(int32_t uid);
    void CloseProfile() { shownUid_ = 0; }
    int32_t ShownProfile() const { return shownUid_; }
    // The cached small picture (resolved), and the big photo when it is
    // current or the contact is off-line (empty otherwise).
    QString ContactSmallPicture(int32_t uid) const;
    QString ContactBigPhoto(int32_t uid) const;
    // A message window was opened: the cached picture is dropped when the
    // contact has none, and asked for when it differs from the window's.
    void RefreshContactPicture(tWindow4Contact& window, bool justConnected);

    // --- received pictures (after the worker's check) ------------------------------
    void StoreSmallPicture(int32_t uid, const QString& received, const QByteArray& name);
    void StoreBigPhoto(int32_t uid, const QString& received);
    // Waits for the checks still running (tests, departure).
    void WaitForChecks() { checks_.waitForDone(); }

signals:
    void aboutReceived(int32_t uid);
    void pictureStored(int32_t uid, bool big, quint32 crc, const QString& path);
    // The About text for the profile shown.
    void aboutText(int32_t uid, const QString& text);

private:
    tHandled ReceiveAboutUser(const tReceived& line);
    tHandled AnswerNeedMiniPhoto(const tReceived& line);
    tHandled AnswerNeedBigPhotoAndAbout(const tReceived& line);
    tHandled ReceiveAbout(const tReceived& line);
    // Checks the received file on a worker, then stores it on this thread.
    // The small picture goes to target + extension, the big photo (no
    // extension) to target.
    void CheckThenStore(int32_t uid, const QString& received, const QString& target, const QString& extension);
    void Stored(int32_t uid, const QString& received, const QString& target, const QString& extension, bool sound,
                uint32_t crc);
    int ContactIndex(int32_t uid) const;
    QString SettingsPath() const;
    QString OwnSmallBase() const;

    const int32_t ownUid_;
    const tFolders& folders_;
    tSettings& settings_;
    tContacts& contacts_;
    tOutbox& outbox_;
    tFileTransfers& files_;
    tMessageWindows& windows_;
    tErrorLog& errorLog_;
    tPictureCrcCache crcCache_;
    int32_t shownUid_ = 0;
    QThreadPool checks_;
};

}  // namespace kestrava
