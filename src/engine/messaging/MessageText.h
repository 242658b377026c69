#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrava {

// The body of every message and history record: Windows-1251 text in which
// three control bytes carry the structure. There is no escaping; the input
// boxes never produce these bytes as text.
inline constexpr char kSmileyMark = 1;  // 1, smiley code, 1
inline constexpr char kLinkMark = 2;    // 2, link text, 2 (shown and opened)
inline constexpr char kLineBreak = 31;  // what follows starts a new paragraph

// The longest text a TextMessage line can carry: the receiver reads lines
// of at most 16384 bytes, and "Kestrava:" + Base64(RC6(three eight-digit
// header fields, "TextMessage:" and the Base64 of the text)) + CR stays
// within that up to 9174 bytes of text.
inline constexpr qsizetype kMaxMessageTextBytes = 9174;

bool MessageTextFits(const QByteArray& text);
// The warning the message window shows instead of sending a text that does
// not fit; it keeps the text in the input box.
QString MessageTooLongWarning(qsizetype size);

// Every byte below 32 removed: link targets, smiley codes, names and
// phrases are shown and used only in this form.
QByteArray StripControlBytes(const QByteArray& text);
QString StripControlChars(const QString& text);

// One piece of a message text, in reading order.
struct tTextPiece {
    enum tKind { Text, Link, Smiley, Break };
    tKind kind;
    QByteArray bytes;  // Text: bytes of 32 and above; Link, Smiley: the field, control bytes stripped
};

// Splits a message text into its pieces. A byte 1 or 2 without its closing
// byte gives an empty field and the text after it is read on; control bytes
// without a meaning are dropped. Never fails.
std::vector<tTextPiece> SplitMessageText(const QByteArray& text);

// The text the quotation button puts into the input box: "> " before every
// paragraph, links as their text, smileys left out, a line break at the end.
// Paragraphs are separated by "\n".
QString QuoteMessageText(const QByteArray& text);

}  // namespace kestrava
