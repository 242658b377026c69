/*
 * Builds the item lists for the group-row and contact-row menus and shows either list as a Qt
 * pop-up menu beside the clicked row. Each item pairs a fixed theme picture name with a
 * caller-given text, in a fixed order. RunContactMenu stores each item's index in its action and
 * measures the menu. It asks PopupPlace for a spot inside the screen's available area, runs the
 * menu modally and returns the chosen index.
 */
#include "contacts/ContactMenu.h"

#include "contacts/ContactPictures.h"

#include <QMenu>
#include <QScreen>
#include <algorithm>

namespace kestrava {

std::vector<tMenuItem> GroupMenuItems(const QStringList& texts)
{
    const char* pictures[] = {"zOpenAllGroup", "zCloseAllGroup", "zRenameGroup", "zFindContact"};
    std::vector<tMenuItem> items;
    // QStringList::value returns an empty string past the end, so a list of fewer than 4 texts
    // gives items without text instead of failing.
    for (int i = 0; i < 4; ++i) items.push_back({QLatin1String(pictures[i]), texts.value(i)});
    return items;
}

std::vector<tMenuItem> ContactMenuItems(const QStringList& texts)
{
    const char* pictures[] = {"zIsent",         "zAboutContact",    "zAdjust2contact",
                              "zHistory",       "zDownloadedFiles", "zContactShare",
                              "zRenameContact", "zDeleteContact",   "zButtonFile4Contact"};
    std::vector<tMenuItem> items;
    for (int i = 0; i < 9; ++i) items.push_back({QLatin1String(pictures[i]), texts.value(i)});
    return items;
}

QPoint PopupPlace(QPoint pointer, QSize size, int rowHeight, const QRect& workArea)
{
    QPoint place(pointer.x(), pointer.y() + rowHeight);
    // QRect::bottom() is top + height - 1, hence the +1. Example: pointer (1800, 1000), row 20,
    // menu 180x200, area 1920x1080 gives (1800, 1020); 1220 > 1080, so y becomes 820; 1980 > 1920,
    // so x becomes 1620.
    if (place.y() + size.height() > workArea.bottom() + 1) place.ry() -= size.height();
    if (place.x() + size.width() > workArea.right() + 1) place.rx() -= size.width();
    return place;
}

int RunContactMenu(QWidget* parent, const std::vector<tMenuItem>& items, const tContactPictures& pictures,
                   QPoint pointer, int rowHeight)
{
    QMenu menu(parent);
    // At least the usual width; wider when the items need it at our fonts.
    menu.setMinimumWidth(kMenuWidth);
    for (int i = 0; i < int(items.size()); ++i)
        menu.addAction(QIcon(pictures.Picture(items[size_t(i)].picture)), items[size_t(i)].text)->setData(i);
    const QScreen* screen = parent ? parent->screen() : nullptr;
    // Without a screen, a 65536-pixel square area means the menu is not flipped in practice.
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    // The width is taken as at least kMenuWidth, so the flip test matches the minimum width set
    // above.
    const QSize size(std::max(kMenuWidth, menu.sizeHint().width()), menu.sizeHint().height());
    const QAction* chosen = menu.exec(PopupPlace(pointer, size, rowHeight, workArea));
    // -1 when the menu closed without a choice.
    return chosen ? chosen->data().toInt() : -1;
}

}  // namespace kestrava
