#pragma once
#include "contacts/ContactPictures.h"

#include <QPixmap>
#include <QString>
#include <map>

namespace kestrava {

// The contact list's pictures from the theme and the built-in status lists.
// The four drag cursors are taken once, when the main window is created,
// and kept under their numbers 700 to 703.
class tThemeContactPictures final : public tContactPictures {
public:
    tThemeContactPictures();

    QPixmap StatusIcon(int index) const override;
    QPixmap ExtendedStatus(int number) const override;
    int ExtendedStatusCount() const override;
    QPixmap Picture(const QString& name) const override;
    QCursor DragCursor(tDragCursor cursor) const override;

    // A picture of the user's own that replaces the theme's list background;
    // a null one restores the theme's.
    void SetBackground(const QPixmap& picture) { background_ = picture; }

private:
    std::map<tDragCursor, QCursor> cursors_;
    QPixmap background_;
    // Rows draw the highlight bar on every paint: each picture is decoded once.
    mutable std::map<QString, QPixmap> pictures_;
};

}  // namespace kestrava
