/*
 * Lets the session's message windows be shown as TChatForm widgets: CreateView builds one per
 * contact window from the session's settings and the objects given here, and the typing notice and
 * main tray flash go to callbacks set later, when any are set.
 */
#include "messaging/ChatForms.h"

#include "messaging/ChatForm.h"
#include "session/Session.h"

namespace kestrava {

// A null actions pointer falls back to the member noActions_, so CreateView always has an object
// to pass.
tChatForms::tChatForms(tSession& session, tPictureProvider& pictures, tAnimationPool* animations, tChatActions* actions)
    : session_(session), pictures_(pictures), animations_(animations), actions_(actions ? actions : &noActions_)
{
}

std::unique_ptr<tWindowView> tChatForms::CreateView(tWindow4Contact& window)
{
    // opener_ is never null: it starts at desktop_ and SetLinkOpener falls back to it.
    return std::make_unique<TChatForm>(window, session_.MessageWindows(), pictures_, animations_, *actions_, *opener_,
                                       session_.Buttons());
}

void tChatForms::ShowTypingNotice(int32_t uid)
{
    if (typingNotice_) typingNotice_(uid);
}

}  // namespace kestrava
