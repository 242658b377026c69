#pragma once
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace kestrava {

// Controls placed at fixed positions for a design size, each following the
// edges it is anchored to as its parent grows or shrinks: anchored left and
// right it widens, right only it moves, likewise top and bottom.
class tAnchors {
public:
    explicit tAnchors(QSize designSize) : design_(designSize) {}

    void Add(QWidget* widget, const QRect& designRect, Qt::Edges anchors);
    // Extra width on top of the design width (the compact layout's).
    void SetExtraWidth(QWidget* widget, int extra);
    // Places every control for the parent's current size.
    void Apply(QSize size) const;

private:
    struct tControl {
        QWidget* widget;
        QRect rect;
        Qt::Edges anchors;
        int extraWidth = 0;
    };
    QSize design_;
    std::vector<tControl> controls_;
};

}  // namespace kestrava
