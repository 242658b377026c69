#pragma once
#include "session/Registration.h"

#include <vector>

namespace kestrava {

class tFolders;
struct tMachineKey;

// The registered users of the workstation, in the order the file system
// lists their folders. A folder counts when its name is a UID in decimal and
// it holds UID + ".dat" enciphered with this workstation's key for that UID;
// others (another workstation's key, damage) are left out without a
// message. A missing or unsound ".dat" beside a sound ".bak", as an
// interrupted write or damage leaves them, is restored from the ".bak"; an
// unsound ".dat" is noted in that user's error log (kErrorDamagedRegistration).
// There is no limit on the number of users.
// A registration file that is there but is not sound.
inline constexpr int kErrorDamagedRegistration = 40;

std::vector<tRegistration> LoadUserList(const tFolders& folders, const tMachineKey& key);

// The index of the user in the list, or -1.
int FindUser(const std::vector<tRegistration>& users, int32_t uid);

// The UID that the first "*.kvr" marker of the data folder names (its
// leading digits), or 0 when there is none.
int32_t ReadLastUserMarker(const tFolders& folders);

// Makes UID + ".kvr" the one marker: the new one is created before the
// others are removed, so that a crash never leaves none. False when the new
// marker cannot be created.
bool WriteLastUserMarker(const tFolders& folders, int32_t uid);

}  // namespace kestrava
