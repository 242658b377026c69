#pragma once
#include "net/NetMessage.h"

#include <QByteArray>
#include <cstdint>

namespace kestrava {

// One dispatched line as its command's handler sees it.
struct tReceived {
    tNetMessage command;
    QByteArray fields;  // what follows the command name
    int32_t senderUid = 0;
    int32_t messageId = 0;
    QByteArray address;  // the peer's
    int contact = -1;    // the sender's contact index, -1 when none
};

// What the user interface should refresh once a line is dispatched.
struct tRefresh {
    bool list = false;         // the contact list
    bool repaintOnly = false;  // a repaint is enough, no rebuild
    int32_t window = 0;        // the UID whose message window refreshes, 0 for none
};

// What a handler answers its dispatch.
struct tHandled {
    // The line was refused (a malformed or conflicting Welcome): no
    // awaited answer is taken and nothing is replied.
    bool refused = false;
    // For a text message: answered Ok, or TextIsSpam, which tells the
    // sender whether it is blocked.
    bool accepted = true;
    bool senderBlocked = false;
    // The handler answers by itself later (a text message once it is
    // stored): the dispatcher replies nothing now.
    bool deferred = false;
    tRefresh refresh;
};

}  // namespace kestrava
