#pragma once
#include "contacts/ContactListActions.h"

#include <functional>
#include <memory>

namespace kestrava {

class tContactList;
class tContactListView;
class tContactPictures;
class tContactWindows;
class tSession;

// The logged-in user's contact list in the main window: the view over the
// session's rows and contacts file, and what its clicks open. The windows
// its menu opens are those of the message window's buttons.
class tMainContactList final : private tContactListActions {
public:
    tMainContactList(tSession& session, const tContactPictures& pictures, tContactWindows& windows);
    ~tMainContactList();

    tContactList& List();
    tContactListView& View() { return *view_; }

private:
    void OpenContact(int32_t uid) override;
    void AboutContact(int32_t uid) override;
    void AdjustContact(int32_t uid) override;
    void ContactHistory(int32_t uid) override;
    void DownloadedFiles(int32_t uid) override;
    void SendFiles(int32_t uid) override;

    tSession& session_;
    tContactWindows& windows_;
    std::unique_ptr<tContactListView> view_;
};

}  // namespace kestrava
