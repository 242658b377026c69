#pragma once
#include "messaging/ItemSink.h"
#include "messaging/SmileyCodes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kestrava {

enum class tHeadingKind { Own, Contact, Service, Multi };

// The picture, name and style of each kind of heading.
QString HeadingPicture(tHeadingKind kind);
tTextStyle HeadingStyle(tHeadingKind kind);

// " " + name + " (" + long time + " " + "d/mm/yyyy" date + ")".
QString HeadingText(const QString& name, const QDateTime& when);

// Appends the heading paragraph that stands above each message: the
// picture, the text, and a paragraph break for the body. The name is shown
// without its control characters. Answers the picture's item index, which
// the delivery mark later replaces.
int AppendHeading(tItemSink& view, tHeadingKind kind, const QString& name, const QDateTime& when);

// A whole message as one update of the view: its heading and its body.
// The own window echoes what it sends this way. Answers the heading's
// picture item.
int AppendMessage(tItemSink& view, tHeadingKind kind, const QString& name, const QDateTime& when,
                  const QByteArray& text, const tSmileyCodes& smileys);

// The pictures of a heading of an own message once its delivery report came.
inline constexpr char kDeliveredPicture[] = "zMessageDelivered";
inline constexpr char kBannedPicture[] = "zMessageBanned";

}  // namespace kestrava
