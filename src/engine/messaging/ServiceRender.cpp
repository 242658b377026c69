#include "messaging/ServiceRender.h"

#include "messaging/ItemSink.h"
#include "messaging/LinkEncoding.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageRender.h"
#include "messaging/SmileyCodes.h"

namespace kestrava {

void RenderServiceMessage(tItemSink& view, const QByteArray& text, const tUrlPrefixes& prefixes,
                          const QString& mainCaption, const QDateTime& when)
{
    const tSinkUpdate update(view);
    if (view.ItemCount() == 0) view.AddText({}, tTextStyle::CRLF, true);
    AppendHeading(view, tHeadingKind::Service, mainCaption, when);
    // Link and smiley marks in the posted text itself are not honoured: a
    // service text may quote what a peer sent.
    QByteArray plain = text;
    plain.replace('\x01', ' ');
    plain.replace('\x02', ' ');
    QByteArray encoded, pending;
    const QByteArray rest = EncodeLinks(plain, encoded, prefixes, pending);
    static const tSmileyCodes kNoSmileys;
    RenderMessageText(view, encoded + rest, kNoSmileys);
}

}  // namespace kestrava
