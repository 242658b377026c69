/*
 * Decides whether a message text contains any word from a contact's Base64-stored spam list, and
 * returns the first listed word found.
 */
#include "messaging/SpamFilter.h"

#include "base/Base64.h"
#include "contacts/ContactSettings.h"

#include <QList>

namespace kestrava {

namespace {

QByteArray LowerLatin(QByteArray bytes)
{
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return bytes;
}

// The stored list split at CR, LF or CR LF, lines kept as they are.
QList<QByteArray> ListedWords(const QByteArray& spamList)
{
    QByteArray list = DecodeBase64(spamList);
    // CR LF is turned into LF before lone CRs are, so it counts as one break and not two.
    list.replace("\r\n", "\n");
    list.replace('\r', '\n');
    return list.split('\n');
}

}  // namespace

tSpamVerdict IsSpam(const tContactSettings& settings, const QByteArray& text)
{
    tSpamVerdict verdict;
    // Both notice flags are copied even when the text is not spam.
    verdict.notifySender = settings.NoticeContactAboutBan;
    verdict.notifyUser = settings.NoticeUserAboutBan;
    const QByteArray haystack = settings.SpamCaseSensitive ? text : LowerLatin(text);
    for (const QByteArray& word : ListedWords(settings.SpamList)) {
        // Blank lines are skipped, because an empty word would be found in every text.
        if (word.isEmpty()) continue;
        if (haystack.contains(settings.SpamCaseSensitive ? word : LowerLatin(word))) {
            verdict.spam = true;
            // The word is reported as listed, not in its folded form.
            verdict.word = word;
            return verdict;
        }
    }
    return verdict;
}

}  // namespace kestrava
