/*
 * A text edit held to the program's message model: keys map Enter or Ctrl+Enter to a send request
 * by the configured mode, pastes arrive as cleaned plain text in the current format, and smileys
 * are pictures whose resources the widget caches itself. Items walks the document block by block
 * and fragment by fragment, turning it back into the composer's items, each marked when it opens a
 * paragraph. A smiley shows only after InsertSmiley has cached it, since loadResource serves
 * nothing else.
 */
#include "messaging/MessageInput.h"

#include "messaging/PictureProvider.h"
#include "messaging/SmileyCodes.h"
#include "messaging/TextFormats.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace kestrava {

TMessageInput::TMessageInput(tPictureProvider& pictures, QWidget* parent) : QTextEdit(parent), provider_(pictures)
{
    setAcceptRichText(false);
    setAcceptDrops(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setCurrentCharFormat(MessageCharFormat(tTextStyle::NormalText));
    document()->setDefaultFont(MessageFont(9));
}

void TMessageInput::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Mode 0 sends on Ctrl+Enter; mode 1 sends on plain Enter, while Shift+Enter falls through to
    // the editor, which inserts a soft line break. Any other mode value never sends.
    if (enter &&
        ((sendWithKey_ == 0 && ctrl) || (sendWithKey_ == 1 && !ctrl && !(event->modifiers() & Qt::ShiftModifier)))) {
        event->accept();
        emit SendRequested();
        return;
    }
    if (event->key() == Qt::Key_Backspace && ctrl) {
        event->accept();
        emit ConvertLayoutRequested();
        return;
    }
    // Ctrl+Enter never breaks the line.
    if (enter && ctrl) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool TMessageInput::canInsertFromMimeData(const QMimeData* source) const
{
    // Only text is accepted, so clipboard images or files are refused before insertFromMimeData is
    // reached.
    return source && source->hasText();
}

void TMessageInput::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) return;
    const QString text = CleanPastedText(source->text());
    // When cleaning leaves nothing, for example a paste of control characters only, the document
    // is not touched.
    if (text.isEmpty()) return;
    QTextCursor cursor = textCursor();
    // The current format is used rather than the source's, so pasted text brings no formatting of
    // its own.
    cursor.insertText(text, currentCharFormat());
    setTextCursor(cursor);
}

QVariant TMessageInput::loadResource(int type, const QUrl& name)
{
    // Non-image resources and any image name not cached by InsertSmiley answer a null QVariant, so
    // the document loads nothing else.
    if (type != QTextDocument::ImageResource) return {};
    const auto it = smileys_.constFind(name.toString());
    return it == smileys_.constEnd() ? QVariant() : QVariant(*it);
}

std::vector<tInputItem> TMessageInput::Items() const
{
    std::vector<tInputItem> items;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // True until the block's first item is added, so only that item gets newParagraph; a soft
        // break sets it again.
        bool opens = true;
        auto add = [&](tInputItem item) {
            item.newParagraph = opens;
            opens = false;
            items.push_back(std::move(item));
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            if (format.isImageFormat()) {
                // Equal pictures side by side share a fragment.
                for (qsizetype i = 0; i < text.size(); ++i) add({tInputItem::Picture, format.toImageFormat().name()});
                continue;
            }
            const tTextStyle style = format.isAnchor() ? tTextStyle::Jump : tTextStyle::NormalText;
            // A soft line break (Shift+Enter) is a paragraph of its own too.
            const QStringList lines = text.split(QChar::LineSeparator);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0) opens = true;
                // Empty pieces are dropped unless they open a paragraph: "a" followed by a soft
                // break yields Text "a", then an empty Text that opens a new paragraph.
                if (!lines[i].isEmpty() || opens) add({tInputItem::Text, lines[i], style});
            }
        }
        // A block that added nothing, such as a blank line, still yields one empty Text item, so
        // blank lines survive.
        if (opens) add({tInputItem::Text, QString()});
    }
    return items;
}

void TMessageInput::InsertLink(const QString& target)
{
    // The shown text and the href are the same cleaned string with line feeds removed; nothing is
    // inserted when it ends up empty.
    const QString shown = CleanPastedText(target).remove(u'\n');
    if (shown.isEmpty()) return;
    QTextCursor cursor = textCursor();
    const QTextCharFormat current = currentCharFormat();
    QTextCharFormat link = MessageCharFormat(tTextStyle::Jump);
    link.setAnchor(true);
    link.setAnchorHref(shown);
    // One edit block, so a single undo removes both blanks and the link.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral(" "), current);
    cursor.insertText(shown, link);
    cursor.insertText(QStringLiteral(" "), current);
    cursor.endEditBlock();
    setTextCursor(cursor);
    // The format current before the call is restored so that text typed after the link is not part
    // of it.
    setCurrentCharFormat(current);
    setFocus();
}

void TMessageInput::InsertSmiley(int number)
{
    // Numbers outside the smiley set are ignored.
    if (!tSmileyCodes::IsSmileyNumber(number)) return;
    const QString name = QString::number(number);
    // The picture is fetched and registered as a document resource once per number; when the
    // provider has none, nothing is inserted or cached, so a later call tries again.
    if (!smileys_.contains(name)) {
        const QPixmap picture = provider_.Picture(name);
        if (picture.isNull()) return;
        smileys_.insert(name, picture);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    }
    QTextImageFormat image;
    image.setName(name);
    textCursor().insertImage(image);
    setFocus();
}

}  // namespace kestrava
