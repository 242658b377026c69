#include "ui/MainContactList.h"

#include "app/Language.h"
#include "base/Cp1251.h"
#include "contacts/ContactListTexts.h"
#include "contacts/ContactListView.h"
#include "session/Session.h"

namespace kestrava {

tMainContactList::tMainContactList(tSession& session, const tContactPictures& pictures)
    : list_(session.Contacts(), &session.Log()),
      file_(list_, session.Folders(), session.OwnUid(), session.Settings(), session.Clock(), session.Frontend())
{
    const tSettings& settings = session.Settings();
    const QString languageFile = LanguageFilePath(session.Folders().LanguagesFolder(), settings.LanguageFile);
    view_ = std::make_unique<tContactListView>(list_, file_, pictures, actions_, session.Clock(),
                                               tContactListTexts::FromLanguageFile(languageFile));
    view_->SetErrorLog(&session.Log());
    view_->SetFontSize(settings.FontSize);

    session.Login().Add(tLoginStage::ReadContacts, [this, &session] {
        file_.SetGeneralGroupName(ToCp1251(session.Language().GeneralGroup()));
        file_.LoadAtLogin();
    });
    // Always, even on a forced close: the contacts carry their last-seen time.
    session.Departure().Add(tDepartureStage::SavePostponed, [this](const tDepartureContext&) { file_.SaveAtExit(); });
}

tMainContactList::~tMainContactList() = default;

}  // namespace kestrava
