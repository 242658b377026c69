#pragma once
#include "messaging/ItemSink.h"
#include "messaging/SmileyCodes.h"
#include "messaging/UrlPrefixes.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrava {

// One item of an input box, as the box holds it.
struct tInputItem {
    enum tKind { Text, Picture, Other };
    tKind kind = Text;
    QString text;  // a picture's text is its name: a smiley's SmileyNumber
    tTextStyle style = tTextStyle::NormalText;
    bool newParagraph = false;
};

// Builds the message text from an input box. Trailing empty lines: sent with
// the keyboard, two of them are left out when there are exactly two, else one
// when there is any; sent with the button, one is left out only when there
// is exactly one. Text items have their links found (EncodeLinks); items in
// style Jump are links as they are; smiley pictures become their codes.
// Tabs become blanks and other control characters are dropped, so the text
// carries no structure the user did not make; characters without a
// Windows-1251 form become "?". A picture that is not a known smiley, and
// an empty link, add nothing but their paragraph break.
// The own window echoes the result with AppendMessage, so that it shows
// exactly what the receiver will.
QByteArray ComposeMessageText(const std::vector<tInputItem>& items, bool sentWithKeyboard, const tUrlPrefixes& prefixes,
                              const tSmileyCodes& smileys);

// Pasted text as the input box takes it: line ends (CR LF, CR, LF, the
// Unicode line and paragraph separators) become "\n", a tab a blank, and
// every other control character is dropped.
QString CleanPastedText(const QString& text);

}  // namespace kestrava
