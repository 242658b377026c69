#pragma once
#include "app/Statuses.h"

#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

namespace kestrava {

// Item data of the viewer's contact list rows.
enum tHistoryContactRole {
    HistoryGroupRole = Qt::UserRole + 1,  // bool: a group row
    HistoryUidRole,                       // int: the contact's UID
    HistoryStatusRole,                    // int: its tStatusesOnline
};

// Draws the rows of the history viewer's contact list: groups in bold with
// the group icon, contacts indented with their state icon and a text colour
// by their state; the selected row on the pointer picture with a green frame.
class tHistoryContactDelegate : public QStyledItemDelegate {
public:
    using tPicture = std::function<QPixmap(const QString& name)>;
    using tStateIcon = std::function<QPixmap(tStatusesOnline status)>;

    explicit tHistoryContactDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void SetPictures(tPicture pictures, QPixmap groupIcon, tStateIcon stateIcon);
    void SetGroupTextColour(const QColor& colour) { groupText_ = colour; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QColor ContactTextColour(tStatusesOnline status);

private:
    QPixmap pointer_;
    QPixmap groupIcon_;
    tStateIcon stateIcon_;
    QColor groupText_ = Qt::black;
};

}  // namespace kestrava
