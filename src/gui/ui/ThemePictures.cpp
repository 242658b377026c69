/*
 * Turns theme PNG files into pixmaps, multi-size icons and cursors, and loads the main picture of
 * each through LoadThemePng.
 */
#include "ui/ThemePictures.h"

#include "ui/ThemeLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace kestrava {

QPixmap ThemePixmap(QStringView name)
{
    return QPixmap::fromImage(LoadThemePng(name));
}

QIcon ThemeIcon(QStringView name)
{
    QIcon icon;
    const QPixmap main = ThemePixmap(name);
    if (main.isNull()) return icon;
    icon.addPixmap(main);
    // The other sizes are stored beside it as "<name>.<W>x<H>.png".
    const QFileInfo path(ThemePicturePath(name));
    const QString pattern = name.toString() + QStringLiteral(".*x*.png");
    // Every file beside the main picture that matches the pattern is added; for a name Tray,
    // Tray.16x16.png and Tray.32x32.png both join the icon.
    for (const QFileInfo& size : QDir(path.path()).entryInfoList({pattern}, QDir::Files))
        icon.addPixmap(QPixmap::fromImage(ReadPngFile(size.filePath())));
    return icon;
}

QCursor ThemeCursor(QStringView name)
{
    const QImage image = LoadThemePng(name);
    if (image.isNull()) return QCursor(Qt::ArrowCursor);
    // The hot spot comes from the PNG's HotSpot text entry as "x,y"; any other form, for example a
    // missing entry or "5", puts it at 0,0, and a part that is not a number reads as 0.
    const QStringList spot = image.text(QStringLiteral("HotSpot")).split(u',');
    const int x = spot.size() == 2 ? spot[0].toInt() : 0;
    const int y = spot.size() == 2 ? spot[1].toInt() : 0;
    return QCursor(QPixmap::fromImage(image), x, y);
}

}  // namespace kestrava
