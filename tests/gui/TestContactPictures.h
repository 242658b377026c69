#pragma once
#include "contacts/ContactPictures.h"

#include <QColor>

namespace kestrava::test {

// The test provider of the list's pictures: plain coloured shapes, one colour
// per picture, so that a test can tell from a pixel which picture was drawn.
class tTestContactPictures final : public tContactPictures {
public:
    QPixmap StatusIcon(int index) const override;
    QPixmap ExtendedStatus(int number) const override;
    int ExtendedStatusCount() const override { return 48; }
    QPixmap Picture(const QString& name) const override;
    QCursor DragCursor(tDragCursor cursor) const override;

    // The colour each picture is drawn in.
    static QColor StatusColour(int index);
    static QColor ExtendedColour(int number);
};

}  // namespace kestrava::test
