#pragma once

namespace kestrava {

// Whether Caps Lock is on, asked of the X server; false where the program
// does not run on X11 and the state cannot be known.
bool CapsLockOn();

}  // namespace kestrava
