/*
 * Paints each row of the contact list from the engine's table. It collects the look inputs from
 * the inputs callback and adds the font height and the extended-picture count. RowLook then places
 * the status icon, birthday mark, extended pictures and text, and these are drawn over the
 * highlight picture or the palette's base. Each row is painted inside a try block, so an exception
 * is sent to the error log, when one is set, and never reaches the view. A row that the table no
 * longer has gets only its background.
 */
#include "contacts/ContactListDelegate.h"

#include "app/ErrorLog.h"
#include "base/Cp1251.h"
#include "contacts/ContactList.h"
#include "contacts/ContactPictures.h"

#include <QPainter>

namespace kestrava {

namespace {

const QColor kSelectedContactText(0, 16, 0);
const QColor kSelectedFrame(0, 192, 0);

// Null pixmaps are skipped here, so none of the draw calls below needs its own check.
void DrawPicture(QPainter* painter, int x, int y, const QPixmap& picture)
{
    if (!picture.isNull()) painter->drawPixmap(x, y, picture);
}

}  // namespace

tContactListDelegate::tContactListDelegate(const tContactList& list, const tContactPictures& pictures,
                                           std::function<tRowLookInputs()> inputs, QObject* parent)
    : QStyledItemDelegate(parent), list_(list), pictures_(pictures), inputs_(std::move(inputs))
{
}

// Offline and OffComp each have their own dim colour, and every other status shares the same dark
// blue. Selected rows ignore this and use kSelectedContactText.
QColor tContactListDelegate::StatusTextColour(tStatusesOnline status)
{
    switch (status) {
        case tStatusesOnline::Offline:
            return QColor(64, 64, 64);
        case tStatusesOnline::OffComp:
            return QColor(96, 0, 0);
        default:
            return QColor(0, 0, 96);
    }
}

// Every row is the full width the view offers and the fixed kRowHeight high, which matches the
// uniform item sizes the view turns on.
QSize tContactListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kRowHeight};
}

void tContactListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // save and restore wrap the whole row, so pen, font and brush changes made in PaintRow do not
    // carry into the next row, even when an exception cuts the row short.
    painter->save();
    try {
        PaintRow(painter, option, index.row());
    } catch (...) {
        // Every exception is caught. Without an error log the failure goes unrecorded, and the row
        // stays as far as it was drawn.
        if (errorLog_) errorLog_->ErrorLog(3);
    }
    painter->restore();
}

void tContactListDelegate::PaintRow(QPainter* painter, const QStyleOptionViewItem& option, int row) const
{
    const QRect r = option.rect;
    const tContactTable& table = list_.Table();
    // Without an inputs callback the default inputs are used. The font height and picture count
    // are always overwritten below.
    tRowLookInputs inputs = inputs_ ? inputs_() : tRowLookInputs();
    // The pixel size is passed negated: a 13-pixel font gives fontHeight -13.
    inputs.fontHeight = -QFontInfo(option.font).pixelSize();
    inputs.extendedPictureCount = pictures_.ExtendedStatusCount();
    const tRowLook look = RowLook(table, row, inputs);
    const bool selected = option.state & QStyle::State_Selected;
    const bool scrolling = scrolling_ && scrolling_();

    // A selected row gets the highlight picture, stretched to the row's width at its own height
    // and starting one pixel in. While the scroll bar is dragged, a selected row gets neither the
    // highlight nor the base fill.
    if (selected) {
        if (!scrolling) {
            const QPixmap highlight = pictures_.Picture(QStringLiteral("zclPointerGreen"));
            if (!highlight.isNull())
                painter->drawPixmap(r.left() + 1, r.top(), highlight.scaled(r.width(), highlight.height()));
        }
    } else {
        painter->fillRect(r, option.palette.base());
    }
    // Between a reload and its rebuild a row may name what the table no
    // longer has: it stays empty.
    if (row < 0 || row >= int(table.ListRows.size())) return;
    const int entry = table.ListRows[size_t(row)];
    // Group entries are checked against the group table and contact entries against the contact
    // count. These checks come after the background, so a stale row is still cleared.
    if (IsGroupRow(entry) ? GroupOfRow(entry) >= int(table.GroupTable.size()) : entry >= table.ContactCount()) return;

    // The status icon, birthday mark and extended pictures all use look.iconY. Only their x
    // offsets differ.
    DrawPicture(painter, r.left() + look.iconX, r.top() + look.iconY, pictures_.StatusIcon(look.icon));
    if (look.birthday)
        DrawPicture(painter, r.left() + look.birthdayX, r.top() + look.iconY,
                    pictures_.ExtendedStatus(kBirthdayPicture));
    for (int i = 0; i < look.pictureCount; ++i)
        DrawPicture(painter, r.left() + look.pictureX[size_t(i)], r.top() + look.iconY,
                    pictures_.ExtendedStatus(look.pictures[size_t(i)]));

    QString text;
    QFont font = option.font;
    // Group names are drawn in bold Tahoma in the palette's text colour. Contact names use their
    // status colour, or the selected colour.
    if (look.group) {
        font.setFamily(QStringLiteral("Tahoma"));
        font.setBold(true);
        painter->setPen(option.palette.text().color());
        text = FromCp1251(table.GroupDisplayName(GroupOfRow(entry)));
    } else {
        const tContact& c = table.ContactTable[size_t(entry)];
        painter->setPen(selected ? kSelectedContactText : StatusTextColour(c.Status));
        text = FromCp1251(table.DisplayName(entry));
    }
    painter->setFont(font);
    // The text box runs from textX and textY to the row's right and bottom edges. For example, a
    // 200-pixel row with textX 40 leaves 160 pixels, and longer names are cut with an ellipsis.
    const QRect textRect(r.left() + look.textX, r.top() + look.textY, r.width() - look.textX, r.height() - look.textY);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));

    // The frame is drawn last, so it lies over the icons and text. It is inset one pixel on each
    // side and ends one pixel above the row's bottom.
    if (selected && !scrolling) {
        painter->setPen(kSelectedFrame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(r.left() + 1, r.top(), r.width() - 2, r.height() - 1));
    }
}

}  // namespace kestrava
