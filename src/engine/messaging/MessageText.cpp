/*
 * Handles message bytes in Windows-1251 where control bytes act as marks: link and smiley marks
 * enclose a field, the line-break byte starts a paragraph, and other control bytes are dropped.
 * SplitMessageText is the one parser, used by rendering, quoting and the console; the other
 * functions cover the size limit and the stripping of control characters.
 */
#include "messaging/MessageText.h"

#include "base/Cp1251.h"

namespace kestrava {

bool MessageTextFits(const QByteArray& text)
{
    // The limit is inclusive: exactly kMaxMessageTextBytes fits.
    return text.size() <= kMaxMessageTextBytes;
}

QString MessageTooLongWarning(qsizetype size)
{
    return QStringLiteral(
               "Сообщение не отправлено: в нём %1 байт, а в одно сообщение помещается не больше %2. "
               "Сократите текст или разделите его на несколько сообщений.")
        .arg(size)
        .arg(kMaxMessageTextBytes);
}

QByteArray StripControlBytes(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char b : text)
        if (static_cast<unsigned char>(b) >= 32) out.append(b);
    return out;
}

QString StripControlChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text)
        if (ch.unicode() >= 32) out.append(ch);
    return out;
}

std::vector<tTextPiece> SplitMessageText(const QByteArray& text)
{
    std::vector<tTextPiece> pieces;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype runStart = i;
        while (i < n && static_cast<unsigned char>(text[i]) >= 32) ++i;
        if (i > runStart) pieces.push_back({tTextPiece::Text, text.mid(runStart, i - runStart)});
        if (i == n) break;
        const char c = text[i++];
        if (c == kSmileyMark || c == kLinkMark) {
            // A mark opens a field that runs to the next copy of the same mark.
            const qsizetype close = text.indexOf(c, i);
            QByteArray field;
            // With no closing mark, the piece is empty and i stays after the opening mark, so the
            // rest is read as ordinary text.
            if (close >= 0) {
                // Control bytes inside a field, other marks included, are dropped.
                field = StripControlBytes(text.mid(i, close - i));
                i = close + 1;
            }
            pieces.push_back({c == kSmileyMark ? tTextPiece::Smiley : tTextPiece::Link, field});
        } else if (c == kLineBreak) {
            pieces.push_back({tTextPiece::Break, {}});
        }
    }
    return pieces;
}

QString QuoteMessageText(const QByteArray& text)
{
    // Each line is prefixed with "> " and smileys are left out: "hi", a break, then "yo" gives ">
    // hi\n> yo\n".
    QString out = QStringLiteral("> ");
    for (const tTextPiece& piece : SplitMessageText(text)) {
        switch (piece.kind) {
            case tTextPiece::Text:
            case tTextPiece::Link:
                out += FromCp1251(piece.bytes);
                break;
            case tTextPiece::Smiley:
                break;
            case tTextPiece::Break:
                out += QStringLiteral("\n> ");
                break;
        }
    }
    return out + u'\n';
}

}  // namespace kestrava
