#pragma once
#include "messaging/UrlPrefixes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kestrava {

class tItemSink;

// One service message in the service window's view: its heading under the
// main window's caption and the time, then the text with the addresses in
// it turned into links. The history keeps the text as posted, so links are
// found only here, when it is posted.
void RenderServiceMessage(tItemSink& view, const QByteArray& text, const tUrlPrefixes& prefixes,
                          const QString& mainCaption, const QDateTime& when);

}  // namespace kestrava
