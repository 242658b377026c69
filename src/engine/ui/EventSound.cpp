/*
 * Turns a sound request into the file to play or an empty string for silence, by its event name
 * and the settings.
 */
#include "ui/EventSound.h"

namespace kestrava {

QString EventSoundFile(const QString& event, const QString& file, const tSettings& settings)
{
    if (event.isEmpty()) return file;
    if (!event.startsWith(QLatin1String("Sound"))) return {};
    bool number = false;
    const int n = event.mid(5).toInt(&number);
    if (!number || n < 1 || n > 10) return {};
    if (settings.NoSoundIfNotOnline && settings.StatusOnline != tStatusesOnline::Online) return {};
    // E.g. "Sound3" tests bit 2 (mask 4).
    if ((settings.SoundsSwitcher_Bits & (1u << (n - 1))) == 0) return {};
    return file;
}

}  // namespace kestrava
