#pragma once
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace kestrava {

class tContactPictures;

struct tMenuItem {
    QString picture;  // theme picture name
    QString text;
};

// The group row's and the contact row's menu items, in their order.
std::vector<tMenuItem> GroupMenuItems(const QStringList& texts);
std::vector<tMenuItem> ContactMenuItems(const QStringList& texts);

inline constexpr int kMenuWidth = 180;

// Where a pop-up of the given size opens for a click at `pointer` (screen
// coordinates): one list row below the pointer, moved up by its height when
// it would pass the bottom of the work area, left by its width when it would
// pass the right edge.
QPoint PopupPlace(QPoint pointer, QSize size, int rowHeight, const QRect& workArea);

// Shows the menu and waits, processing events, until it closes: the chosen
// item's number, -1 for none.
int RunContactMenu(QWidget* parent, const std::vector<tMenuItem>& items, const tContactPictures& pictures,
                   QPoint pointer, int rowHeight);

}  // namespace kestrava
