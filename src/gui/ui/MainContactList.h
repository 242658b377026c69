#pragma once
#include "contacts/ContactList.h"
#include "contacts/ContactListActions.h"
#include "contacts/ContactsFile.h"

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
    tContactListView& View() { return *view_; }

private:
    tContactList list_;
    tContactsFile file_;
    // Message windows and the other windows the list opens come later.
    tContactListActions actions_;
    std::unique_ptr<tContactListView> view_;
};

}  // namespace kestrava
