#pragma once
#include "app/Settings.h"

#include <QString>

namespace kestrava {

// The file that a sound request plays, or empty for silence. A named event
// ("Sound1" … "Sound10") plays its file only while its switch bit is set and,
// with NoSoundIfNotOnline, only while the own state is Online; the callers
// have already consulted SoundOn where the event obeys it. A request without
// an event name (a per-contact sound, a listen button) plays its file as it
// is. Whether the file exists is the player's question.
QString EventSoundFile(const QString& event, const QString& file, const tSettings& settings);

}  // namespace kestrava
