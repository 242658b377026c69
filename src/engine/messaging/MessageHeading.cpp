/*
 * Builds the heading paragraph that stands above every message: a picture chosen by the kind, a
 * name and time text in the kind's style, and a paragraph break for the body. AppendMessage wraps
 * that heading and the rendered body in one tSinkUpdate of the view.
 */
#include "messaging/MessageHeading.h"

#include "base/DateTime.h"
#include "messaging/MessageRender.h"
#include "messaging/MessageText.h"

namespace kestrava {

QString HeadingPicture(tHeadingKind kind)
{
    switch (kind) {
        case tHeadingKind::Own:
            return QStringLiteral("zIsent");
        case tHeadingKind::Contact:
            return QStringLiteral("zContactSent");
        case tHeadingKind::Service:
            return QStringLiteral("zServiceSent");
        case tHeadingKind::Multi:
            return QStringLiteral("zMultiSent");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

tTextStyle HeadingStyle(tHeadingKind kind)
{
    switch (kind) {
        case tHeadingKind::Own:
            return tTextStyle::Heading4Me;
        case tHeadingKind::Service:
            return tTextStyle::Heading4Service;
        case tHeadingKind::Contact:
        case tHeadingKind::Multi:
            return tTextStyle::Heading4Contact;
    }
    return tTextStyle::Heading4Contact;
}

QString HeadingText(const QString& name, const QDateTime& when)
{
    // For name "Ann" at 14:05:09, this gives " Ann (14:05:09 " plus the date in kShortDateFormat
    // plus ")".
    return u' ' + StripControlChars(name) + QStringLiteral(" (") + when.toString(QStringLiteral("HH:mm:ss")) + u' ' +
           when.toString(QLatin1String(kShortDateFormat)) + u')';
}

int AppendHeading(tItemSink& view, tHeadingKind kind, const QString& name, const QDateTime& when)
{
    tSinkUpdate update(view);
    // The count is taken before the picture is added, so it is the picture's index.
    const int picture = view.ItemCount();
    view.AddPicture(HeadingPicture(kind), QString(), true);
    view.AddText(HeadingText(name, when), HeadingStyle(kind), false);
    view.AddText(QString(), tTextStyle::NormalText, true);
    return picture;
}

int AppendMessage(tItemSink& view, tHeadingKind kind, const QString& name, const QDateTime& when,
                  const QByteArray& text, const tSmileyCodes& smileys)
{
    // This update spans the updates opened by AppendHeading and RenderMessageText, so heading and
    // body arrive together.
    tSinkUpdate update(view);
    const int picture = AppendHeading(view, kind, name, when);
    RenderMessageText(view, text, smileys);
    return picture;
}

}  // namespace kestrava
