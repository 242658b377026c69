#pragma once
#include "messaging/ChatActions.h"

#include "files/ReceivingFileForm.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace kestrava {

class TAboutUserForm;
class THistoryForm;
class TPersonForm;
class TSendingFileForm;
class tLinkOpener;
class tPictureProvider;
class tSession;

// The windows a contact's message window and the contact list's menu open
// for a contact: the profile, the history viewer, the per-contact settings
// and the received-files folder; and the window of an incoming file transfer. One implementation for both, so that a
// button and the menu item of the same name never differ. Each window is
// made when first asked for and reused.
//
// The object must outlive the message windows that call it; its windows use
// the session, so CloseWindows runs before the session goes.
class tContactWindows final : public QObject, public tChatActions {
    Q_OBJECT

public:
    tContactWindows(tSession& session, tPictureProvider& pictures, tLinkOpener& opener);
    ~tContactWindows() override;

    // tChatActions
    void AboutContact(int32_t uid, QWidget* from) override;
    void ContactHistory(int32_t uid, QWidget* from) override;
    void AdjustContact(int32_t uid, QWidget* from) override;
    QString ReceivedFilesFolder(int32_t uid) override;
    // A file dialog for several files, then the offer.
    void SendFiles(int32_t uid, QWidget* from) override;

    // The profile window on the user's own profile, which it edits; the
    // registration's name, group and sex are only shown.
    void OpenOwnProfile(const QString& name, const QString& group, bool isMale);
    // The received-files folder in the file manager, or the message that
    // there is none.
    void OpenReceivedFiles(int32_t uid);
    // What SendFiles asks for in place of the file dialog (tests).
    void SetFileChooser(std::function<QStringList(QWidget*)> chooser) { chooser_ = std::move(chooser); }
    // Offers the files to the contact in the sending window, or tells why not.
    void OfferFiles(int32_t uid, const QStringList& paths);
    // Destroys the windows, while the session they show is still there.
    void CloseWindows();

    // The windows as far as they were made (tests).
    TAboutUserForm* AboutForm() const { return about_.get(); }
    THistoryForm* HistoryForm() const { return history_.get(); }
    TPersonForm* PersonForm() const { return person_.get(); }
    TReceivingFileForm* ReceivingForm() const { return receiving_.get(); }
    TSendingFileForm* SendingForm() const { return sending_.get(); }

private:
    TAboutUserForm& About();
    THistoryForm& History();
    void ShowOwnPicture(int32_t uid, const QString& picture);
    void ShowFileOffer(int32_t uid);
    QString ContactName(int32_t uid) const;
    TReceivingFileForm::tTexts FileTexts() const;

    tSession* session_;
    tPictureProvider& pictures_;
    tLinkOpener& opener_;
    std::unique_ptr<TAboutUserForm> about_;
    std::unique_ptr<THistoryForm> history_;
    std::unique_ptr<TPersonForm> person_;
    std::unique_ptr<TReceivingFileForm> receiving_;
    std::unique_ptr<TSendingFileForm> sending_;
    std::function<QStringList(QWidget*)> chooser_;
};

}  // namespace kestrava
