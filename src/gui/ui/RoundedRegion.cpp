/*
 * Makes a polygon mask from a rounded rectangle with a corner radius of 10, then applies it or
 * clears it according to the setting picked by the window's shape.
 */
#include "ui/RoundedRegion.h"

#include "app/Settings.h"

#include <QPainterPath>
#include <QWidget>

namespace kestrava {

QRegion RoundedRegion(QSize size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
    return QRegion(path.toFillPolygon().toPolygon());
}

void ApplyRoundedRegion(QWidget& window, tWindowShape shape, const tSettings& settings)
{
    // Other covers every shape that is not MainWindow or MessageWindow.
    const bool rounded = shape == tWindowShape::MainWindow      ? settings.RoundedContactList
                         : shape == tWindowShape::MessageWindow ? settings.RoundedMW
                                                                : settings.RoundedOther;
    if (rounded && window.windowFlags().testFlag(Qt::FramelessWindowHint))
        window.setMask(RoundedRegion(window.size()));
    else
        window.clearMask();
}

}  // namespace kestrava
