#pragma once
#include "messaging/ChatActions.h"
#include "messaging/DesktopLinkOpener.h"
#include "messaging/WindowView.h"

#include <functional>

namespace kestrava {

class tAnimationPool;
class tPictureProvider;
class tSession;

// The windowed program's message windows: each window of the session is
// shown by a TChatForm. The integration is one call after the session is
// made:
//   tChatForms forms(session, pictures, &animations, &actions);
//   session.MessageWindows().SetViews(&forms);
// The actions and the typing notice are optional. The pictures, the
// animations, the actions and this object itself must outlive the session:
// its windows use them until they are destroyed with it.
class tChatForms final : public tWindowViews {
public:
    tChatForms(tSession& session, tPictureProvider& pictures, tAnimationPool* animations,
               tChatActions* actions = nullptr);

    std::unique_ptr<tWindowView> CreateView(tWindow4Contact& window) override;
    void ShowTypingNotice(int32_t uid) override;
    void FlashMainTray() override
    {
        if (mainTrayFlash_) mainTrayFlash_();
    }
    // What flashes the main window's tray icon.
    void SetMainTrayFlash(std::function<void()> flash) { mainTrayFlash_ = std::move(flash); }

    // The notice for a contact whose window is not shown.
    void SetTypingNotice(std::function<void(int32_t uid)> show) { typingNotice_ = std::move(show); }
    // Where links are opened; the desktop's handler unless set.
    void SetLinkOpener(tLinkOpener* opener) { opener_ = opener ? opener : &desktop_; }

private:
    tSession& session_;
    tPictureProvider& pictures_;
    tAnimationPool* animations_;
    tChatActions noActions_;
    tChatActions* actions_;
    tDesktopLinkOpener desktop_;
    tLinkOpener* opener_ = &desktop_;
    std::function<void(int32_t)> typingNotice_;
    std::function<void()> mainTrayFlash_;
};

}  // namespace kestrava
