/*
 * Draws every status, extended-status and named picture as a plain shape in a colour taken from a
 * fixed table, a hue formula or a hash of the name, and maps each drag kind to a standard cursor.
 * StatusColour and ExtendedColour are static, so a test can predict the colour a picture shows
 * without an instance. StatusIcon and ExtendedStatus build their pixmaps from those two colour
 * functions.
 */
#include "TestContactPictures.h"

#include <QPainter>

namespace kestrava::test {

namespace {

// A disc in a transparent 16×16 pixmap with a darker rim, so the centre pixel carries the colour
// and the corners stay clear.
QPixmap Disc(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(1, 1, 14, 14);
    return pixmap;
}

// Filled whole, so every pixel, corners included, has the colour.
QPixmap Square(const QColor& colour, QSize size = QSize(16, 16))
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

}  // namespace

QColor tTestContactPictures::StatusColour(int index)
{
    static const QColor colours[] = {QColor(128, 128, 128),
                                     QColor(0, 200, 0),
                                     QColor(230, 200, 0),
                                     QColor(240, 120, 0),
                                     QColor(220, 0, 0),
                                     QColor(150, 0, 180),
                                     QColor(90, 90, 90),
                                     QColor(40, 20, 20),
                                     QColor(0, 90, 255),
                                     QColor(),
                                     QColor(),
                                     QColor(200, 150, 60),
                                     QColor(150, 100, 40)};
    // The table has 13 entries, so -1 and 13 onward give an invalid colour, as do entries 9 and
    // 10.
    return index >= 0 && index < int(std::size(colours)) ? colours[index] : QColor();
}

QColor tTestContactPictures::ExtendedColour(int number)
{
    if (number == 0) return QColor(255, 0, 200);  // the birthday mark
    // The hue steps by 37 degrees modulo 360, so number 10 gets hue 370 % 360 = 10. Because 37
    // shares no factor with 360, numbers 1 to 47 all get distinct hues.
    return QColor::fromHsv((number * 37) % 360, 200, 230);
}

QPixmap tTestContactPictures::StatusIcon(int index) const
{
    // Tested before StatusColour, which has no entry 13; a transparent square keeps the 16×16 size
    // while showing nothing.
    if (index == 13) return Square(Qt::transparent);  // the blank phase
    const QColor colour = StatusColour(index);
    if (!colour.isValid()) return {};
    // Squares for 11 and 12 and discs for the rest, so shape as well as colour tells them apart.
    return index == 11 || index == 12 ? Square(colour) : Disc(colour);
}

QPixmap tTestContactPictures::ExtendedStatus(int number) const
{
    if (number < 0 || number >= ExtendedStatusCount()) return {};
    return Square(ExtendedColour(number), QSize(16, 16));
}

QPixmap tTestContactPictures::Picture(const QString& name) const
{
    // Every name not listed here gets a 16-pixel square with a hue from its hash, so one name
    // draws one colour within a run.
    if (name == QLatin1String("zclPointerGreen")) return Square(QColor(200, 240, 190), QSize(200, 20));
    if (name == QLatin1String("zclBackground1")) {
        QPixmap tile = Square(QColor(250, 250, 244), QSize(32, 32));
        // Draws a darker one-pixel line along the bottom row; the temporary painter ends at the
        // semicolon, before the tile is returned.
        QPainter(&tile).fillRect(0, 31, 32, 1, QColor(236, 236, 226));
        return tile;
    }
    return Square(QColor::fromHsv(int(qHash(name) % 360), 120, 220));
}

QCursor tTestContactPictures::DragCursor(tDragCursor cursor) const
{
    // Any value besides User and Group gets the forbidden cursor.
    switch (cursor) {
        case tDragCursor::User:
            return QCursor(Qt::DragMoveCursor);
        case tDragCursor::Group:
            return QCursor(Qt::DragCopyCursor);
        default:
            return QCursor(Qt::ForbiddenCursor);
    }
}

}  // namespace kestrava::test
