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
    // Line by line: a line break is no blank, and a link must start a word.
    QByteArray encoded;
    const QList<QByteArray> lines = plain.split('\x1f');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) encoded += '\x1f';
        QByteArray pending;
        const QByteArray rest = EncodeLinks(lines[i], encoded, prefixes, pending);
        encoded += rest;
    }
    static const tSmileyCodes kNoSmileys;
    RenderMessageText(view, encoded, kNoSmileys);
}

}  // namespace kestrava
