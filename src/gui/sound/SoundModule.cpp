// Qt Multimedia and the audio libraries behind it cost memory and start time
// on every start, while most sessions play no sound at all. They live in
// this module instead, loaded before the first sound.

#include <QSoundEffect>

extern "C" Q_DECL_EXPORT QObject* KestravaMakeSoundEffect()
{
    return new QSoundEffect;
}
