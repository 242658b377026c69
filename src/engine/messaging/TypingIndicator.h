#pragma once
#include "base/DateTime.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace kestrava {

class tRandom;

// The contact-is-typing animation of a message window's action panel: the
// typing text, one letter at a time flashing white.
class tTypingAnimation {
public:
    static constexpr int kTickMs = 160;
    // How far apart the millisecond parts of now and of the user's own last
    // key press may be for the animation to go on.
    static constexpr int kKeepGoingMs = 430;

    // One tick at the millisecond part `nowMs` of the clock. False when the
    // animation has ended: its millisecond part lies too far from that of the
    // user's last own key press (0 before the first one).
    bool Tick(int nowMs, int lastKeyMs, const QString& text, tRandom& random);
    // Which letters of the text are white in the frame just drawn.
    const std::vector<bool>& White() const { return white_; }

private:
    std::vector<bool> white_;  // one state per letter, however long the text
};

// A contact whose typing notice the user dismissed is not announced again
// for 10 whole minutes.
bool TypingNoticeAllowed(const QDateTime& now, tDateTime noticeClosed);

}  // namespace kestrava
