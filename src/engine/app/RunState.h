#pragma once

namespace kestrava {

// What a session's subsystems need to know of its life: whether it is
// departing. The departure sets it, a login clears it; the pump, the scan
// and the supervision tick read it.
struct tRunState {
    bool closing = false;
};

}  // namespace kestrava
