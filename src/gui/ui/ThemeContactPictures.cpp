/*
 * Serves the contact list's pictures: status pictures from the built-in lists, theme pictures by
 * name through a per-object cache, a list background that can be replaced, and four drag cursors
 * loaded once in the constructor.
 */
#include "ui/ThemeContactPictures.h"

#include "ui/MainWindowPictures.h"
#include "ui/StatusIcons.h"
#include "ui/ThemePictures.h"

namespace kestrava {

tThemeContactPictures::tThemeContactPictures()
{
    cursors_[tDragCursor::User] = ThemeCursor(u"zDragAndDropUser");
    cursors_[tDragCursor::NoUser] = ThemeCursor(u"zDragAndDropNoUser");
    cursors_[tDragCursor::Group] = ThemeCursor(u"zDragAndDropGroup");
    cursors_[tDragCursor::NoGroup] = ThemeCursor(u"zDragAndDropNoGroup");
}

QPixmap tThemeContactPictures::StatusIcon(int index) const
{
    return StatusPixmap(index);
}

QPixmap tThemeContactPictures::ExtendedStatus(int number) const
{
    // A number out of range gives an empty picture without calling XStatusPixmap.
    return number >= 0 && number < ExtendedStatusCount() ? XStatusPixmap(number) : QPixmap();
}

int tThemeContactPictures::ExtendedStatusCount() const
{
    // The last cell of the list is the picker's "none", never announced.
    return xStatusesList::None;
}

QPixmap tThemeContactPictures::Picture(const QString& name) const
{
    // The user's background is used only for the kListBackground name and skips the cache, so
    // clearing it brings back the theme's picture.
    if (!background_.isNull() && name == QLatin1String(kListBackground.data(), kListBackground.size()))
        return background_;
    const auto cached = pictures_.find(name);
    if (cached != pictures_.end()) return cached->second;
    // A failed load is cached as a null pixmap, so a missing name is not looked up again.
    return pictures_[name] = ThemePixmap(name);
}

QCursor tThemeContactPictures::DragCursor(tDragCursor cursor) const
{
    const auto found = cursors_.find(cursor);
    // A cursor value without an entry gives the arrow.
    return found == cursors_.end() ? QCursor(Qt::ArrowCursor) : found->second;
}

}  // namespace kestrava
