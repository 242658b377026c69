#pragma once
#include "app/Frontend.h"

namespace kestrava {

// The user interface's side of the engine's requests.
class tGuiFrontend : public tFrontend {
};

}  // namespace kestrava
