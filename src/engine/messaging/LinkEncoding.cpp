#include "messaging/LinkEncoding.h"

#include "messaging/MessageText.h"

namespace kestrava {

namespace {

constexpr qsizetype kShortWord = 5;

bool IsLinkWord(const QByteArray& word, const tUrlPrefixes& prefixes)
{
    if (word.size() <= kShortWord) return false;
    // The first prefix in list order decides, even when it stands in the
    // middle of the word and a later one would stand at its start.
    const QByteArray* found = nullptr;
    qsizetype at = -1;
    for (const QByteArray& prefix : prefixes) {
        at = word.indexOf(prefix);
        if (at >= 0) {
            found = &prefix;
            break;
        }
    }
    if (!found) return false;
    if (*found != "@" && at != 0) return false;
    if (found->contains('.') || found->contains('@')) {
        const qsizetype dot = word.indexOf('.', found->size());
        const qsizetype k = dot < 0 ? 0 : dot - found->size() + 1;  // 1-based in the rest of the word
        if (k < 2 || word.size() - found->size() - k < 2) return false;
    }
    return true;
}

}  // namespace

QByteArray EncodeLinks(const QByteArray& text, QByteArray& output, const tUrlPrefixes& prefixes,
                       QByteArray& pendingPrefix)
{
    QByteArray pending;
    qsizetype from = 0;  // the rest of the text starts here
    while (text.size() - from > kShortWord) {
        const qsizetype blank = text.indexOf(' ', from);
        const qsizetype end = blank < 0 ? text.size() : blank;
        const QByteArray word = text.mid(from, end - from);
        const QByteArray separator = blank < 0 ? QByteArray() : QByteArrayLiteral(" ");
        from = blank < 0 ? text.size() : blank + 1;
        if (!IsLinkWord(word, prefixes)) {
            pending += word + separator;
            continue;
        }
        if (!pending.isEmpty() || !pendingPrefix.isEmpty()) {
            output += pendingPrefix + pending;
            pendingPrefix.clear();
            pending.clear();
        }
        output += kLinkMark + word + kLinkMark;
        pending = separator;
    }
    return pending + text.mid(from);
}

}  // namespace kestrava
