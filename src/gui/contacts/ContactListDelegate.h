#pragma once
#include "contacts/ContactRowLook.h"

#include <QStyledItemDelegate>
#include <functional>

namespace kestrava {

class tContactList;
class tContactPictures;
class tErrorLog;

// Draws one row of the contact list: status icon, birthday mark and
// extended-status pictures, the name as plain text cut with an ellipsis, and
// the highlight of the selected row. The view asks it only for the rows it
// shows.
class tContactListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 20;

    tContactListDelegate(const tContactList& list, const tContactPictures& pictures,
                         std::function<tRowLookInputs()> inputs, QObject* parent = nullptr);

    void SetErrorLog(tErrorLog* errorLog) { errorLog_ = errorLog; }
    // While the scroll bar is dragged the highlight and its frame are left out.
    void SetScrolling(std::function<bool()> scrolling) { scrolling_ = std::move(scrolling); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text colour of an unselected contact row.
    static QColor StatusTextColour(tStatusesOnline status);

private:
    void PaintRow(QPainter* painter, const QStyleOptionViewItem& option, int row) const;

    const tContactList& list_;
    const tContactPictures& pictures_;
    std::function<tRowLookInputs()> inputs_;
    std::function<bool()> scrolling_;
    tErrorLog* errorLog_ = nullptr;
};

}  // namespace kestrava
