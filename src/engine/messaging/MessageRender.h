#pragma once
#include "messaging/ItemSink.h"
#include "messaging/SmileyCodes.h"

#include <QByteArray>

namespace kestrava {

// Appends a message body to a view, continuing the current paragraph, and
// ends it with the spacing line. Text runs go in style NormalText, each line
// break starts a paragraph with an empty text, links and smileys become their
// items; empty links and smiley codes show nothing. One update of the view.
void RenderMessageText(tItemSink& view, const QByteArray& text, const tSmileyCodes& smileys);

// Appends the smiley of that code (the first in table order), with the code
// as its hint; a code the table does not know shows as its text.
void RenderSmiley(tItemSink& view, const QByteArray& code, const tSmileyCodes& smileys);

}  // namespace kestrava
