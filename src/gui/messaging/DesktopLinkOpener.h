#pragma once
#include "messaging/LinkPolicy.h"

namespace kestrava {

// Opens what the link policy allows with the desktop's handler (xdg-open
// and its kin), under the wait cursor.
class tDesktopLinkOpener final : public tLinkOpener {
public:
    bool OpenUrl(const QUrl& url) override;
};

}  // namespace kestrava
