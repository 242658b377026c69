#pragma once

#include <QObject>
#include <memory>

namespace kestrava {

// A QSoundEffect made by the sound module beside the executable, which
// brings Qt Multimedia in only now; null (no sound, as on a desktop without
// audio) when the module is missing or unusable.
std::unique_ptr<QObject> LoadSoundEffect();

}  // namespace kestrava
