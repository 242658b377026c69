#pragma once
#include "messaging/UrlPrefixes.h"

#include <QByteArray>

namespace kestrava {

// Finds the links in a typed plain text (Windows-1251, no control bytes) and
// appends the text up to the last link to output, each link as 2, word, 2.
// pendingPrefix (empty or a line break) goes out before the first thing
// appended and is cleared once it has; whatever follows the last link is
// returned for the caller to append. Words are cut at blanks; a word is a
// link when it is longer than 5 characters and the first prefix found in it
// stands at its start ("@" may stand anywhere); with a prefix that holds "."
// or "@", the rest of the word needs a dot at its second character or later
// and two characters after that dot. The last 5 characters are never
// examined.
QByteArray EncodeLinks(const QByteArray& text, QByteArray& output, const tUrlPrefixes& prefixes,
                       QByteArray& pendingPrefix);

}  // namespace kestrava
