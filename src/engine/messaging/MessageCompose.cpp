/*
 * Builds the Windows-1251 bytes of a message from the items of an input box, and cleans text
 * pasted into that box. ComposeMessageText first decides how many trailing empty paragraphs to
 * leave out. It then walks the remaining items, putting a line break before each item that starts
 * a paragraph. Plain text is passed through EncodeLinks, Jump text is wrapped in link marks, and
 * smiley pictures are wrapped in smiley marks. CleanPastedText works on its own, on the QString
 * side.
 */
#include "messaging/MessageCompose.h"

#include "base/Cp1251.h"
#include "messaging/LinkEncoding.h"
#include "messaging/MessageText.h"

namespace kestrava {

namespace {

QByteArray TypedBytes(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    // Tabs become blanks and every other character below 32 is dropped, so no typed character can
    // pose as a mark or break.
    for (QChar ch : text) {
        if (ch == u'\t')
            clean.append(u' ');
        else if (ch.unicode() >= 32)
            clean.append(ch);
    }
    return ToCp1251(clean);
}

qsizetype TrailingEmptyLines(const std::vector<tInputItem>& items)
{
    qsizetype t = 0;
    // Counts from the end only the items with empty text that start a paragraph; the first item
    // that is not one stops the count.
    for (auto it = items.rbegin(); it != items.rend() && it->text.isEmpty() && it->newParagraph; ++it) ++t;
    return t;
}

qsizetype LeftOut(qsizetype trailing, bool sentWithKeyboard)
{
    // With the keyboard, 2 trailing lines drop 2, while 1 or 3 drop 1; with the button, only
    // exactly 1 is dropped, so 2 are both kept.
    if (sentWithKeyboard && trailing > 0) return trailing == 2 ? 2 : 1;
    return trailing == 1 ? 1 : 0;
}

}  // namespace

QByteArray ComposeMessageText(const std::vector<tInputItem>& items, bool sentWithKeyboard, const tUrlPrefixes& prefixes,
                              const tSmileyCodes& smileys)
{
    bool anyText = false;
    for (const tInputItem& item : items) anyText = anyText || !item.text.isEmpty();
    if (!anyText) return {};
    const qsizetype trailing = TrailingEmptyLines(items);
    if (trailing == qsizetype(items.size())) return {};
    const qsizetype used = qsizetype(items.size()) - LeftOut(trailing, sentWithKeyboard);

    QByteArray output;
    for (qsizetype j = 0; j < used; ++j) {
        const tInputItem& item = items[j];
        // The first item never gets a break, even when it starts a paragraph.
        QByteArray separator = j > 0 && item.newParagraph ? QByteArray(1, kLineBreak) : QByteArray();
        switch (item.kind) {
            case tInputItem::Text:
                if (item.style == tTextStyle::Jump) {
                    const QByteArray link = TypedBytes(item.text);
                    output += separator;
                    if (!link.isEmpty()) output += kLinkMark + link + kLinkMark;
                } else {
                    // The break is passed as pendingPrefix; EncodeLinks clears it once it has
                    // written text before a link, so the next line adds it only if it is still
                    // owed.
                    const QByteArray rest = EncodeLinks(TypedBytes(item.text), output, prefixes, separator);
                    output += separator + rest;
                }
                break;
            case tInputItem::Picture: {
                output += separator;
                // A name that is not a number gives 0 to Code.
                const QByteArray code = StripControlBytes(smileys.Code(item.text.toInt()));
                if (!code.isEmpty()) output += kSmileyMark + code + kSmileyMark;
                break;
            }
            case tInputItem::Other:
                break;
        }
    }
    return output;
}

QString CleanPastedText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        if (u == u'\r') {
            // CR LF counts as one line end: "a\r\nb" becomes "a\nb", and a lone CR also becomes
            // "\n".
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out.append(u'\n');
        } else if (u == u'\n' || u == QChar::LineSeparator || u == QChar::ParagraphSeparator) {
            out.append(u'\n');
        } else if (u == u'\t') {
            out.append(u' ');
        } else if (ch.category() == QChar::Other_Control || u == QChar::ObjectReplacementCharacter) {
            continue;
        } else {
            out.append(ch);
        }
    }
    return out;
}

}  // namespace kestrava
