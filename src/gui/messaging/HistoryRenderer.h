#pragma once
#include "messaging/HistoryForm.h"

namespace kestrava {

class tPictureProvider;
class tSmileyCodes;

// Record texts drawn as the conversation views draw messages: the shared
// renderer and text styles, smileys as the provider's pictures, links that
// open their own target. Both references must outlive the renderer.
THistoryForm::tRenderText MessageRenderer(tPictureProvider& pictures, const tSmileyCodes& smileys);

// What the windowed program does to its viewer.
inline void UseMessageRenderer(THistoryForm& form, tPictureProvider& pictures, const tSmileyCodes& smileys)
{
    form.SetRenderer(MessageRenderer(pictures, smileys));
}

}  // namespace kestrava
