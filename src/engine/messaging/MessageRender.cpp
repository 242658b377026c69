/*
 * Turns message bytes into view items by way of SplitMessageText, converting each piece from
 * Windows-1251; RenderSmiley is also used on its own for a single code.
 */
#include "messaging/MessageRender.h"

#include "base/Cp1251.h"
#include "messaging/MessageText.h"

namespace kestrava {

void RenderMessageText(tItemSink& view, const QByteArray& text, const tSmileyCodes& smileys)
{
    tSinkUpdate update(view);
    for (const tTextPiece& piece : SplitMessageText(text)) {
        switch (piece.kind) {
            case tTextPiece::Text:
                view.AddText(FromCp1251(piece.bytes), tTextStyle::NormalText, false);
                break;
            case tTextPiece::Link:
                // An empty link field, such as one left by an unclosed mark, adds no item.
                if (!piece.bytes.isEmpty()) view.AddLink(FromCp1251(piece.bytes), false);
                break;
            case tTextPiece::Smiley:
                RenderSmiley(view, piece.bytes, smileys);
                break;
            case tTextPiece::Break:
                view.AddText(QString(), tTextStyle::NormalText, true);
                break;
        }
    }
    // Every body ends with the spacing item, even an empty one.
    view.AddText(QString(), tTextStyle::CRLF, true);
}

void RenderSmiley(tItemSink& view, const QByteArray& code, const tSmileyCodes& smileys)
{
    const QByteArray shown = StripControlBytes(code);
    if (shown.isEmpty()) return;
    const int number = smileys.Find(shown);
    // Find answers 0 for a code it does not know, and that code is shown as plain text.
    if (number)
        view.AddPicture(QString::number(number), FromCp1251(shown), false);
    else
        view.AddText(FromCp1251(shown), tTextStyle::NormalText, false);
}

}  // namespace kestrava
