#pragma once
#include "contacts/ContactDrag.h"

#include <QCursor>
#include <QPixmap>
#include <QString>

namespace kestrava {

// Where the contact list takes its pictures from. The theme provides them;
// a missing picture is a null pixmap, and nothing is drawn for it.
class tContactPictures {
public:
    virtual ~tContactPictures() = default;

    // The status icon list: 0..7 the states, 8 an unread message, 11 and 12
    // an expanded and a collapsed group, 13 the blank phase of flashing.
    virtual QPixmap StatusIcon(int index) const = 0;
    // The extended-status list: 0 the birthday mark, 1..count-1 the pictures
    // a contact may announce.
    virtual QPixmap ExtendedStatus(int number) const = 0;
    virtual int ExtendedStatusCount() const = 0;
    // A named picture: menu items ("zRenameContact"), the rename windows'
    // images, the selected row's highlight "zclPointerGreen", the list's
    // background "zclBackground1".
    virtual QPixmap Picture(const QString& name) const = 0;
    virtual QCursor DragCursor(tDragCursor cursor) const = 0;
};

}  // namespace kestrava
