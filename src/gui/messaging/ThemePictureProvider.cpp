#include "messaging/ThemePictureProvider.h"

#include "ui/StatusIcons.h"
#include "ui/ThemePictures.h"

namespace kestrava {

QPixmap tThemePictureProvider::Picture(const QString& name)
{
    const auto it = pictures_.constFind(name);
    if (it != pictures_.constEnd()) return *it;
    // Only theme names are looked up there: asking for anything else would
    // only fill the log with warnings.
    const QPixmap picture = name.startsWith(u'z') ? ThemePixmap(name) : QPixmap();
    pictures_.insert(name, picture);
    return picture;
}

QPixmap tThemePictureProvider::StatusPicture(int number)
{
    return XStatusPixmap(number);
}

}  // namespace kestrava
