#pragma once
#include <QString>

namespace kestrava {

// The full name of the account this process runs for (the first field of
// its GECOS entry), else its login name; empty when neither can be read.
// It stands where the workstation's description in the network
// neighbourhood would: the name a new user starts out with.
QString AccountFullName();

}  // namespace kestrava
