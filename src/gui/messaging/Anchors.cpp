/*
 * Keeps each added widget with its design rectangle and anchors. Apply recomputes every geometry
 * from that design rectangle, never from the current one, so repeated resizes do not add up.
 */
#include "messaging/Anchors.h"

#include <QWidget>

namespace kestrava {

void tAnchors::Add(QWidget* widget, const QRect& designRect, Qt::Edges anchors)
{
    controls_.push_back({widget, designRect, anchors});
    widget->setGeometry(designRect);
}

void tAnchors::SetExtraWidth(QWidget* widget, int extra)
{
    for (tControl& control : controls_)
        if (control.widget == widget) control.extraWidth = extra;
}

void tAnchors::Apply(QSize size) const
{
    // Offsets from the design size: with a design 400 wide and a parent 478 wide, dx is 78, so a
    // left-right control widens by 78, a right-only one moves 78, and one with neither stays put.
    const int dx = size.width() - design_.width();
    const int dy = size.height() - design_.height();
    for (const tControl& control : controls_) {
        QRect r = control.rect;
        r.setWidth(r.width() + control.extraWidth);
        const bool left = control.anchors & Qt::LeftEdge, right = control.anchors & Qt::RightEdge;
        const bool top = control.anchors & Qt::TopEdge, bottom = control.anchors & Qt::BottomEdge;
        if (left && right)
            r.setWidth(r.width() + dx);
        else if (right)
            r.moveLeft(r.left() + dx);
        if (top && bottom)
            r.setHeight(r.height() + dy);
        else if (bottom)
            r.moveTop(r.top() + dy);
        control.widget->setGeometry(r);
    }
}

}  // namespace kestrava
