#include "ui/MainContactList.h"

#include "app/Language.h"
#include "contacts/ContactListTexts.h"
#include "contacts/ContactListView.h"
#include "session/Session.h"

namespace kestrava {

tMainContactList::tMainContactList(tSession& session, const tContactPictures& pictures) : session_(session)
{
    const tSettings& settings = session.Settings();
    const QString languageFile = LanguageFilePath(session.Folders().LanguagesFolder(), settings.LanguageFile);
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

}  // namespace kestrava
