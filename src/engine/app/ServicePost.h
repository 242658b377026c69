#pragma once
#include <QString>
#include <functional>

namespace kestrava {

// How a subsystem built before the service messages posts one (the text,
// whether to show it); the session sets it once they exist.
using tServicePost = std::function<void(const QString& text, bool show)>;

}  // namespace kestrava
