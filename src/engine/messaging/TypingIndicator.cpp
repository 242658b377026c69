#include "messaging/TypingIndicator.h"

#include "base/Random.h"

#include <cstdlib>

namespace kestrava {

bool tTypingAnimation::Tick(int nowMs, int lastKeyMs, const QString& text, tRandom& random)
{
    if (std::abs(nowMs - lastKeyMs) > kKeepGoingMs) {
        white_.clear();
        return false;
    }
    white_.resize(size_t(text.size()), false);
    bool oneTurned = false;
    for (size_t i = 0; i < white_.size(); ++i) {
        // A letter that was white goes dark; at most one other lights up.
        const bool wasWhite = white_[i];
        white_[i] = !wasWhite && !oneTurned && random.Between(0, 99) > 70;
        oneTurned = oneTurned || white_[i];
    }
    return true;
}

bool TypingNoticeAllowed(const QDateTime& now, tDateTime noticeClosed)
{
    // Whole minutes, counted in seconds: day fractions would round 10 minutes
    // down to 9.
    return FromDateTime(noticeClosed).secsTo(now) / 60 >= 10;
}

}  // namespace kestrava
