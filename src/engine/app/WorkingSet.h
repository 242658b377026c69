#pragma once

namespace kestrava {

// Gives the memory the allocator keeps free back to the system, as the
// program does after login and whenever the main window is hidden.
void TrimWorkingSet();

}  // namespace kestrava
