/*
 * Writes conversation items into a QTextDocument through one cursor that stays at the document's
 * end, and records where each item starts in items_ and where each link lies in links_. Every Add
 * call first goes through Start, which decides whether the item opens a paragraph, and then
 * inserts plain text or an image with explicit formats. ReplacePicture uses the recorded positions
 * to find an image by item index, DeleteLastItem uses them to cut the tail back to the last item,
 * and LinkTargetAt uses them to map a position to a link target. Clear and SetBackground re-run
 * Prepare, so direction and background persist.
 */
#include "messaging/DocumentItemSink.h"

#include "messaging/MessageTextStyles.h"
#include "messaging/TextFormats.h"

#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextOption>
#include <algorithm>

namespace kestrava {

tDocumentItemSink::tDocumentItemSink(QTextDocument& document, tPictures& pictures)
    : document_(document), pictures_(pictures), cursor_(&document)
{
    // A view is read-only and may hold thousands of messages: no undo history.
    document_.setUndoRedoEnabled(false);
    // Runs once here, and again after every Clear or SetBackground.
    Prepare();
}

void tDocumentItemSink::Prepare()
{
    // Left to right, said once: otherwise every layout step searches the
    // paragraph for its first letter, and a paragraph of thousands of
    // pictures and signs has none.
    QTextOption option = document_.defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document_.setDefaultTextOption(option);
    QTextFrameFormat root = document_.rootFrame()->frameFormat();
    // background_ is a default QBrush, which draws nothing, until SetBackground sets it;
    // frameFormat() returns a copy, so the changed copy must be written back.
    root.setBackground(background_);
    document_.rootFrame()->setFrameFormat(root);
}

void tDocumentItemSink::Start(bool newParagraph, const QTextCharFormat& format, tKind kind)
{
    // The sink only ever appends, so every item goes to the end; ReplacePicture and DeleteLastItem
    // use their own cursors and never move this one.
    cursor_.movePosition(QTextCursor::End);
    const bool opens = newParagraph || forceParagraph_;
    // The first item reuses the document's existing empty block rather than inserting a new one,
    // so no blank paragraph comes before it; its formats are reset instead.
    if (items_.empty()) {
        cursor_.setBlockFormat(QTextBlockFormat());
        cursor_.setBlockCharFormat(format);
    } else if (opens) {
        cursor_.insertBlock(QTextBlockFormat(), format);
    }
    // A paragraph forced by a separator is used up by exactly one item.
    forceParagraph_ = false;
    // The position is taken after any paragraph break, so it points at the item's first character;
    // opens is kept so DeleteLastItem knows to remove that break too.
    items_.push_back({cursor_.position(), opens, kind});
}

void tDocumentItemSink::AddText(const QString& text, tTextStyle style, bool newParagraph)
{
    const QTextCharFormat format = MessageCharFormat(style);
    Start(newParagraph, format, tKind::Text);
    cursor_.insertText(text, format);
}

void tDocumentItemSink::AddLink(const QString& target, bool newParagraph)
{
    // Built once and shared by every link, all with the same href, so adjacent links merge into
    // one format run; the real target lives in links_.
    static const QTextCharFormat format = [] {
        QTextCharFormat link = MessageCharFormat(tTextStyle::Jump);
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("link"));
        return link;
    }();
    Start(newParagraph, format, tKind::Link);
    // Recorded before the insert, so position is the link's first character. Because items only
    // append, links_ stays sorted. For example, "ab" inserted at 10 is stored as {10, 2} and
    // covers positions 10 and 11.
    links_.push_back({cursor_.position(), int(target.size()), target});
    cursor_.insertText(target, format);
}

void tDocumentItemSink::InsertImage(const QString& resource, const QString& hint, bool newParagraph)
{
    Start(newParagraph, MessageCharFormat(tTextStyle::NormalText), tKind::Picture);
    QTextImageFormat format;
    format.setName(resource);
    format.setToolTip(PlainToolTip(hint));
    cursor_.insertImage(format);
}

void tDocumentItemSink::AddPicture(const QString& name, const QString& hint, bool newParagraph)
{
    InsertImage(pictures_.PictureResource(name), hint, newParagraph);
}

void tDocumentItemSink::AddStatusStrip(int picture1, int picture2)
{
    // A status strip always opens its own paragraph and has no tooltip.
    InsertImage(pictures_.StripResource(picture1, picture2), QString(), true);
}

void tDocumentItemSink::AddSeparator()
{
    QTextBlockFormat line;
    const tStyleColour& c = kStatusSeparatorColour;
    line.setBackground(QColor(c.red, c.green, c.blue));
    // A fixed line height of 1, zero margins and a font of 1 point make the block draw as a thin
    // band of the separator colour.
    line.setLineHeight(1, QTextBlockFormat::FixedHeight);
    line.setTopMargin(0);
    line.setBottomMargin(0);
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    Start(true, tiny, tKind::Separator);
    // Applied after Start so that it overrides the plain block format Start gave the separator's
    // paragraph.
    cursor_.setBlockFormat(line);
    // The next item opens a new paragraph even if it asked not to, so nothing shares the
    // separator's line.
    forceParagraph_ = true;
}

void tDocumentItemSink::ReplacePicture(int item, const QString& name)
{
    const int position = ItemPosition(item);
    // An item index out of range gives -1, and nothing changes.
    if (position < 0) return;
    QTextCursor at(&document_);
    at.setPosition(position);
    // Selects the single character at the item's start, which is the image object for a picture
    // item.
    at.setPosition(position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat format = at.charFormat();
    // Text, link and separator items have no image format here, so they are left alone.
    if (!format.isImageFormat()) return;
    QTextImageFormat image = format.toImageFormat();
    image.setName(pictures_.PictureResource(name));
    at.setCharFormat(image);
}

void tDocumentItemSink::DeleteLastItem()
{
    if (items_.empty()) return;
    const tItem item = items_.back();
    items_.pop_back();
    // AddLink appends to items_ and links_ together, so the last link belongs to the last item
    // when that item is a link.
    if (item.kind == tKind::Link) links_.pop_back();
    // A paragraph-opening item takes its paragraph break with it.
    const int from = item.newParagraph && !items_.empty() ? item.position - 1 : item.position;
    QTextCursor range(&document_);
    range.setPosition(from);
    range.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    range.removeSelectedText();
    // If the item now last is a separator, the rule that the next item opens a paragraph comes
    // back.
    forceParagraph_ = !items_.empty() && items_.back().kind == tKind::Separator;
}

void tDocumentItemSink::Clear()
{
    // clear() also drops the document's frame format, so Prepare must reapply direction and
    // background.
    document_.clear();
    // The old cursor still points at the cleared document's state; a fresh one starts at position
    // 0.
    cursor_ = QTextCursor(&document_);
    items_.clear();
    links_.clear();
    forceParagraph_ = false;
    Prepare();
}

void tDocumentItemSink::BeginUpdate()
{
    // Nested pairs are counted so that only the outermost pair opens and closes the edit block,
    // and the layout runs once. Each BeginUpdate needs a matching EndUpdate.
    if (updates_++ == 0) cursor_.beginEditBlock();
}

void tDocumentItemSink::EndUpdate()
{
    if (--updates_ == 0) cursor_.endEditBlock();
}

QString tDocumentItemSink::LinkTargetAt(int position) const
{
    // upper_bound finds the first link that starts after position, so only the link before it can
    // contain position. With links {10,2} and {20,3}, position 11 lands on the link at 10 and 11 <
    // 12 returns its target; position 12 returns empty.
    auto after = std::upper_bound(links_.begin(), links_.end(), position,
                                  [](int p, const tLink& link) { return p < link.position; });
    if (after == links_.begin()) return {};
    const tLink& link = *std::prev(after);
    return position < link.position + link.length ? link.target : QString();
}

int tDocumentItemSink::ItemPosition(int item) const
{
    return item >= 0 && item < ItemCount() ? items_[item].position : -1;
}

void tDocumentItemSink::SetBackground(const QBrush& brush)
{
    // Stored before Prepare so that later Clear calls apply it again.
    background_ = brush;
    Prepare();
}

}  // namespace kestrava
