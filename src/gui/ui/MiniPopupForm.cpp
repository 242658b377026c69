/*
 * Builds a frameless Qt::Popup list sized from its entries and shows it through RunPopup, which
 * blocks in a local event loop until the widget hides. Mouse moves and the Up and Down keys move
 * selected_. A release over a row, or Return or Enter, goes through Choose, which records result_
 * and hides, ending the loop. Escape or a click outside hides without touching result_, so
 * ShowPopupList answers -1. RowAt, TextRoom and paintEvent share one row geometry: a 2-pixel side
 * margin, the first row at y 3, each row kRowHeight tall.
 */
#include "ui/MiniPopupForm.h"

#include "ui/Placement.h"
#include "ui/PopupLoop.h"
#include "ui/ThemePictures.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace kestrava {

TMiniPopupForm::TMiniPopupForm(QList<tPopupEntry> entries, int listWidth, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      entries_(std::move(entries)),
      selector_(ThemePixmap(u"zPopupSelector"))
{
    setObjectName(QStringLiteral("MiniPopupForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    // Wider than asked when a text needs it: our fonts are wider than those the widths were made for.
    for (const tPopupEntry& entry : entries_)
        listWidth = std::max(listWidth, 25 + fontMetrics().horizontalAdvance(entry.text) + kMarkWidth + 4);
    // The 4 extra pixels are the 2-pixel margins on each side; the height adds 3 above the first
    // row and 3 below the last, so 5 entries give 5 * 20 + 6 = 106 pixels.
    setFixedSize(listWidth + 4, int(entries_.size()) * kRowHeight + 6);
}

int TMiniPopupForm::ShowPopupList(QPoint topLeft, int preselected)
{
    result_ = -1;
    // An out-of-range preselection becomes -1, so no row is lit; Up then starts at the last row
    // and Down at the first.
    selected_ = preselected >= 0 && preselected < entries_.size() ? preselected : -1;
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area is the list's own rectangle, so the list stays where it was
    // asked to be.
    const QRect area = screen ? screen->availableGeometry() : QRect(topLeft, size());
    move(ClampToArea(QRect(topLeft, size()), area).topLeft());
    // Blocks here until the list hides; result_ differs from -1 only if Choose ran.
    RunPopup(*this);
    return result_;
}

void TMiniPopupForm::Choose(int index)
{
    // An index of -1, as Return sends with nothing selected, is ignored, and the list stays open.
    if (index < 0 || index >= entries_.size()) return;
    result_ = index;
    hide();
}

int TMiniPopupForm::RowAt(QPoint point) const
{
    // The frame margins and the 3 pixels above the first row hit no row; y 45 gives (45 - 3) / 20
    // = row 2, and y past the last row gives -1.
    if (point.x() < 2 || point.x() >= width() - 2 || point.y() < 3) return -1;
    const int row = (point.y() - 3) / kRowHeight;
    return row < entries_.size() ? row : -1;
}

void TMiniPopupForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The thin raised frame.
    painter.setPen(QColor(0xE0, 0xE0, 0xE0));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    for (int i = 0; i < entries_.size(); ++i) {
        const QRect row(2, 3 + i * kRowHeight, width() - 4, kRowHeight);
        if (i == selected_) {
            if (!selector_.isNull()) painter.drawPixmap(row, selector_);
            painter.setPen(QColor(0x00, 0xA0, 0x00));
            painter.drawRect(row.adjusted(0, 0, -1, -1));
            painter.setPen(QColor(0x30, 0x30, 0x30));
        } else {
            painter.setPen(Qt::black);
        }
        // The picture sits 3 pixels right of and 2 below the row's corner, in the 25-pixel column
        // that TextRoom skips.
        painter.drawPixmap(row.left() + 3, row.top() + 2, entries_[i].picture);
        painter.drawText(TextRoom(i), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, entries_[i].text);
        if (entries_[i].checked)
            painter.drawText(QRect(row.right() + 1 - kMarkWidth, row.top(), kMarkWidth, row.height()), Qt::AlignCenter,
                             QString(QChar(0x2713)));
    }
}

QRect TMiniPopupForm::TextRoom(int index) const
{
    const QRect row(2, 3 + index * kRowHeight, width() - 4, kRowHeight);
    return QRect(row.left() + 25, row.top(), row.width() - 25 - kMarkWidth, row.height());
}

void TMiniPopupForm::mouseMoveEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    // A pointer over the frame or below the last row keeps the current selection instead of
    // clearing it.
    if (row >= 0 && row != selected_) {
        selected_ = row;
        update();
    }
}

void TMiniPopupForm::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (row >= 0) Choose(row);
}

void TMiniPopupForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Escape:
            // Hides without setting result_, so the caller gets -1.
            hide();
            return;
        case Qt::Key_Up:
            selected_ = selected_ <= 0 ? int(entries_.size()) - 1 : selected_ - 1;
            update();
            return;
        case Qt::Key_Down:
            // On an empty list qMax keeps the modulus at 1, so the selection becomes 0, which
            // Choose then rejects.
            selected_ = (selected_ + 1) % qMax<qsizetype>(1, entries_.size());
            update();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Choose(selected_);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace kestrava
