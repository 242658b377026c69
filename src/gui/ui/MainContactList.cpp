/*
 * Builds the contact list view over the session's rows and contacts file, and answers the view's
 * requests by passing the uid on, either to the session's message windows or to the contact
 * windows, with the view as the parent where the call takes one.
 */
#include "ui/MainContactList.h"

#include "app/Language.h"
#include "contacts/ContactListTexts.h"
#include "contacts/ContactListView.h"
#include "session/ContactWindows.h"
#include "session/Session.h"

namespace kestrava {

tMainContactList::tMainContactList(tSession& session, const tContactPictures& pictures, tContactWindows& windows)
    : session_(session), windows_(windows)
{
    const tSettings& settings = session.Settings();
    const QString languageFile = LanguageFilePath(session.Folders().LanguagesFolder(), settings.LanguageFile);
    // The view gets this object as its action handler, so each request it reports comes back to
    // one of the overrides below; its texts come from the language file named in the settings.
    view_ = std::make_unique<tContactListView>(List(), session.Contacts().File(), pictures,
                                               static_cast<tContactListActions&>(*this), session.Clock(),
                                               tContactListTexts::FromLanguageFile(languageFile));
    view_->SetErrorLog(&session.Log());
    view_->SetFontSize(settings.FontSize);
}

tMainContactList::~tMainContactList() = default;

tContactList& tMainContactList::List()
{
    return session_.Contacts().List();
}

void tMainContactList::OpenContact(int32_t uid)
{
    session_.MessageWindows().OpenMessageWindow(uid, true);
}

void tMainContactList::AboutContact(int32_t uid)
{
    windows_.AboutContact(uid, &View());
}

void tMainContactList::AdjustContact(int32_t uid)
{
    windows_.AdjustContact(uid, &View());
}

void tMainContactList::ContactHistory(int32_t uid)
{
    windows_.ContactHistory(uid, &View());
}

void tMainContactList::DownloadedFiles(int32_t uid)
{
    // Unlike the other contact windows, received files are opened with no parent view.
    windows_.OpenReceivedFiles(uid);
}

void tMainContactList::SendFiles(int32_t uid)
{
    windows_.SendFiles(uid, &View());
}

}  // namespace kestrava
