#include "ui/SoundEffect.h"

#include <QCoreApplication>
#include <QLibrary>

namespace kestrava {

std::unique_ptr<QObject> LoadSoundEffect()
{
    // The library stays loaded: the effect's code lives in it.
    QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrava_sound"));
    using tMake = QObject* (*)();
    const auto make = reinterpret_cast<tMake>(module.resolve("KestravaMakeSoundEffect"));
    return std::unique_ptr<QObject>(make ? make() : nullptr);
}

}  // namespace kestrava
