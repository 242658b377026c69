/*
 * Stores every item a conversation view receives, in order, as plain structs, and turns them back
 * into text. Lines gives one escaped, printable line per item, and PlainText joins the items into
 * paragraphs. Status strips and separators always start a paragraph, while the other items keep
 * the flag they were given.
 */
#include "messaging/ItemRecorder.h"

#include "base/ConsoleEscape.h"

namespace kestrava {

void tItemRecorder::AddText(const QString& text, tTextStyle style, bool newParagraph)
{
    items_.push_back({tItem::Text, text, {}, style, newParagraph});
}

void tItemRecorder::AddLink(const QString& target, bool newParagraph)
{
    items_.push_back({tItem::Link, target, {}, tTextStyle::Jump, newParagraph});
}

void tItemRecorder::AddPicture(const QString& name, const QString& hint, bool newParagraph)
{
    items_.push_back({tItem::Picture, name, hint, tTextStyle::NormalText, newParagraph});
}

void tItemRecorder::AddStatusStrip(int picture1, int picture2)
{
    // A strip always starts a paragraph and carries the two picture numbers as given.
    items_.push_back({tItem::StatusStrip, {}, {}, tTextStyle::NormalText, true, picture1, picture2});
}

void tItemRecorder::AddSeparator()
{
    items_.push_back({tItem::Separator, {}, {}, tTextStyle::NormalText, true});
}

void tItemRecorder::ReplacePicture(int item, const QString& name)
{
    // An index out of range, or one naming an item that is not a picture, is ignored, so a stale
    // index changes nothing.
    if (item >= 0 && item < ItemCount() && items_[item].kind == tItem::Picture) items_[item].text = name;
}

void tItemRecorder::DeleteLastItem()
{
    // Deleting from an empty recorder does nothing.
    if (!items_.empty()) items_.pop_back();
}

void tItemRecorder::Clear()
{
    items_.clear();
}

QStringList tItemRecorder::Lines() const
{
    QStringList lines;
    for (const tItem& item : items_) {
        const QString para = item.newParagraph ? QStringLiteral("new") : QStringLiteral("cont");
        switch (item.kind) {
            case tItem::Text:
                // The style is printed as its number.
                lines << QStringLiteral("text %1 %2 %3").arg(int(item.style)).arg(para, ConsoleEscape(item.text));
                break;
            case tItem::Link:
                lines << QStringLiteral("link %1 %2").arg(para, ConsoleEscape(item.text));
                break;
            case tItem::Picture:
                lines << QStringLiteral("picture %1 %2 %3")
                             .arg(para, ConsoleEscape(item.text), ConsoleEscape(item.hint))
                             .trimmed();
                break;
            case tItem::StatusStrip:
                lines << QStringLiteral("strip new %1 %2").arg(item.picture1).arg(item.picture2);
                break;
            case tItem::Separator:
                lines << QStringLiteral("separator new");
                break;
        }
    }
    return lines;
}

QString tItemRecorder::PlainText() const
{
    QString out;
    for (const tItem& item : items_) {
        // A newline goes only between paragraphs, never before the first item, so an empty
        // recorder gives an empty string.
        if (item.newParagraph && !out.isEmpty()) out += u'\n';
        switch (item.kind) {
            case tItem::Text:
            case tItem::Link:
                out += item.text;
                break;
            case tItem::Picture:
                out += u'[' + item.text + u']';
                break;
            case tItem::StatusStrip:
                // Strip pictures appear as their numbers in brackets, for example "[3 7]".
                out += QStringLiteral("[%1 %2]").arg(item.picture1).arg(item.picture2);
                break;
            case tItem::Separator:
                out += QStringLiteral("----");
                break;
        }
    }
    return out;
}

}  // namespace kestrava
