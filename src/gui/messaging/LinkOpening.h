#pragma once
#include "messaging/UrlPrefixes.h"

#include <QString>

namespace kestrava {

class tFrontend;
class tLanguageTexts;
class tLinkOpener;

// What every window that shows links does with a click: the link policy
// decides, the opener opens, and a refusal shows the language's WrongLink
// message. False when refused.
bool OpenLinkOrWarn(const QString& target, const tUrlPrefixes& prefixes, tLinkOpener& opener, tFrontend& frontend,
                    const tLanguageTexts& texts);
void ShowWrongLink(tFrontend& frontend, const tLanguageTexts& texts);

// The contact's received-files folder in the desktop's file manager, or the
// message that there is none. The message window's button and the contact
// list's menu both open it this way.
void OpenReceivedFilesFolder(const QString& folder, tLinkOpener& opener, tFrontend& frontend);

}  // namespace kestrava
