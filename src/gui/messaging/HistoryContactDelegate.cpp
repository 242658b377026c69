/*
 * Paints each row of the history contact list by hand from the item's roles: the group flag, the
 * status and the display text. SetPictures supplies the pointer picture drawn under a selected
 * row, the group icon and a callback that gives a status icon. When a picture is missing, the row
 * falls back to a filled rectangle or draws no icon.
 */
#include "messaging/HistoryContactDelegate.h"

#include <QPainter>

namespace kestrava {

void tHistoryContactDelegate::SetPictures(tPicture pictures, QPixmap groupIcon, tStateIcon stateIcon)
{
    // The pointer picture is fetched once and cached; with no callback it stays null, and paint
    // fills the selected row instead.
    pointer_ = pictures ? pictures(QStringLiteral("zclPointerGreen")) : QPixmap();
    groupIcon_ = std::move(groupIcon);
    stateIcon_ = std::move(stateIcon);
}

QColor tHistoryContactDelegate::ContactTextColour(tStatusesOnline status)
{
    // Every status other than these two shares the last colour.
    if (status == tStatusesOnline::Offline) return QColor(64, 64, 64);
    if (status == tStatusesOnline::OffComp) return QColor(96, 0, 0);
    return QColor(0, 0, 96);
}

void tHistoryContactDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const bool group = index.data(HistoryGroupRole).toBool();
    const auto status = tStatusesOnline(index.data(HistoryStatusRole).toInt());
    const bool selected = option.state & QStyle::State_Selected;
    const QRect row = option.rect;

    // save and restore keep this row's pen and font changes from reaching the next row.
    painter->save();
    if (selected) {
        if (!pointer_.isNull())
            painter->drawPixmap(row, pointer_);
        else
            painter->fillRect(row, QColor(200, 240, 200));
        painter->setPen(QColor(0, 192, 0));
        // Shrinking by one pixel keeps the frame's right and bottom edges inside the row.
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }

    // Text starts at x and the icon at x - 19, so a group's icon sits at 2 and a contact's at 22,
    // which gives contacts their indent.
    const int x = group ? 21 : 41;
    const QPixmap icon = group ? groupIcon_ : (stateIcon_ ? stateIcon_(status) : QPixmap());
    if (!icon.isNull()) {
        // The icon is fitted inside 16×16 with its aspect kept and centred vertically in the row.
        const QSize size = icon.size().scaled(16, 16, Qt::KeepAspectRatio);
        painter->drawPixmap(QRect(QPoint(x - 19, row.top() + (row.height() - size.height()) / 2), size), icon);
    }

    QFont font = option.font;
    if (group) {
        font.setFamily(QStringLiteral("Tahoma"));
        font.setBold(true);
    }
    painter->setFont(font);
    QColor text = group ? groupText_ : ContactTextColour(status);
    // A selected contact's text ignores its status colour; a selected group keeps its group
    // colour.
    if (selected && !group) text = QColor(0, 16, 0);
    painter->setPen(text);
    painter->drawText(row.adjusted(x, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.data(Qt::DisplayRole).toString());

    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        painter->drawRect(row.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

}  // namespace kestrava
