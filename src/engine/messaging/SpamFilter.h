#pragma once
#include <QByteArray>

namespace kestrava {

struct tContactSettings;

struct tSpamVerdict {
    bool spam = false;
    bool notifySender = false;  // the contact's NoticeContactAboutBan, whatever the verdict
    bool notifyUser = false;    // the user asked for a service message
    QByteArray word;            // the first listed word found, Windows-1251
};

// Looks for the contact's listed words in an arrived message text (its
// bytes as they came, smiley codes and link texts included). Without case
// sensitivity only Latin A-Z are folded; Cyrillic letters compare as they are.
tSpamVerdict IsSpam(const tContactSettings& settings, const QByteArray& text);

}  // namespace kestrava
