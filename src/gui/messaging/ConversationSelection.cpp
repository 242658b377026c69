/*
 * Turns a selection in a conversation document into plain-text lines of the whole items it
 * touches, by item start positions kept in the item sink, and prefixes lines for quoting.
 */
#include "messaging/ConversationSelection.h"

#include "messaging/DocumentItemSink.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kestrava {

namespace {

// The last item that starts at or before the position; -1 when none does.
int ItemAt(const tDocumentItemSink& items, int position)
{
    // Binary search over item start positions, which it assumes ascend; for starts 0, 10, 25 and
    // position 12 it returns 1.
    int low = 0, high = items.ItemCount() - 1, found = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (items.ItemPosition(middle) <= position) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

}  // namespace

QStringList SelectedItemLines(const QTextDocument& document, const tDocumentItemSink& items, int from, int to)
{
    if (from > to) std::swap(from, to);
    const int count = items.ItemCount();
    if (from == to || count == 0) return {};
    // A selection beginning before the first item still starts at item 0.
    const int first = std::max(ItemAt(items, from), 0);
    // to - 1 because the selection end is exclusive: a selection ending right at an item's start
    // does not touch that item.
    const int last = ItemAt(items, to - 1);
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // characterCount counts the document's closing paragraph separator, which the last item's
    // range leaves out.
    const int documentEnd = document.characterCount() - 1;
    QStringList lines{QString()};
    for (int item = first; item <= last; ++item) {
        const int start = items.ItemPosition(item);
        const int end = item + 1 < count ? items.ItemPosition(item + 1) : documentEnd;
        const bool opensParagraph = document.findBlock(start).position() == start;
        if (opensParagraph && item != count - 1) lines.append(QString());
        cursor.setPosition(start);
        cursor.setPosition(std::max(start, end), QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        text.remove(QChar::ParagraphSeparator);
        // Pictures appear as object replacement characters and become blanks.
        text.replace(QChar::ObjectReplacementCharacter, u' ');
        lines.last() += text;
    }
    return lines;
}

QString QuoteLines(const QStringList& lines)
{
    return lines.isEmpty() ? QString() : QStringLiteral("> ") + lines.join(QStringLiteral("\n> "));
}

}  // namespace kestrava
