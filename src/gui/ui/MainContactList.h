#pragma once
#include "contacts/ContactList.h"
#include "contacts/ContactListActions.h"
#include "contacts/ContactsFile.h"

#include <functional>
#include <memory>

namespace kestrava {

class tContactListView;
class tContactPictures;
class tSession;

// The logged-in user's contact list in the main window: the rows over the
// session's contact table, the contacts file, and the view. The file is read
// by the login's ReadContacts stage and written by the departure.
class tMainContactList {
public:
    tMainContactList(tSession& session, const tContactPictures& pictures);
    ~tMainContactList();

    tContactList& List() { return list_; }
    // What a double click or Enter on a contact does.
    void SetOpenContact(std::function<void(int32_t uid)> open) { actions_.open = std::move(open); }
    tContactListView& View() { return *view_; }

private:
    tContactList list_;
    tContactsFile file_;
    // The other windows the list opens come later.
    struct tActions : tContactListActions {
        std::function<void(int32_t)> open;
        void OpenContact(int32_t uid) override
        {
            if (open) open(uid);
        }
    } actions_;
    std::unique_ptr<tContactListView> view_;
};

}  // namespace kestrava
