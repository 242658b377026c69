/*
 * Draws the tray menu itself as a frameless popup. The constructor lays out rows of items and
 * separators from top to bottom, each with its own y, and they are painted by hand over a white
 * background, a corner picture and a coloured left strip. The pointer and the arrow keys move one
 * highlighted row, and a release or Enter passes it to Choose, which stores the item and hides the
 * popup. ShowTrayMenu clears the result, places the popup on the work area of the screen at the
 * point, runs it and returns what was chosen, or the empty choice.
 */
#include "ui/MainPopupForm.h"

#include "app/Language.h"
#include "ui/Placement.h"
#include "ui/PopupLoop.h"
#include "ui/StatusIcons.h"
#include "ui/ThemePictures.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace kestrava {

namespace {

constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 7;
constexpr int kStripWidth = 22;
constexpr int kMinimumWidth = 210;

QPixmap MenuIcon(QStringView name)
{
    return ThemeIcon(name).pixmap(16, 16);
}

}  // namespace

TMainPopupForm::TMainPopupForm(const tLanguageTexts& texts, const QString& setupHint, const QString& internetHint,
                               const tOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      background_(ThemePixmap(u"zMainMenu_BackgroundImage")),
      selector_(ThemePixmap(u"zMainMenu_Selector"))
{
    setObjectName(QStringLiteral("MainPopupForm"));
    setMouseTracking(true);
    // The first item's label depends on whether the main window is visible.
    AddItem(tTrayMenuItem::ShowHide,
            texts.Text("MainForm", options.mainVisible ? "PopupLabel_Hide" : "PopupLabel_Show"),
            MenuIcon(u"zMainMenu_Show_Hide"));
    AddSeparator();
    AddItem(tTrayMenuItem::Setup, setupHint.trimmed(), MenuIcon(u"zMainMenu_Setup"), options.setupAvailable);
    AddSeparator();
    AddItem(tTrayMenuItem::Internet, internetHint.trimmed(), MenuIcon(u"zMainMenu_Internet"),
            options.internetAvailable);
    AddSeparator();
    // The five status rows share one item kind and differ only by status, which IndexOf and Choose
    // carry along.
    for (const tStatusesOnline status : {tStatusesOnline::Online, tStatusesOnline::Away, tStatusesOnline::NotAvailable,
                                         tStatusesOnline::Busy, tStatusesOnline::DontDisturb})
        AddItem(tTrayMenuItem::Status, texts.StatusName(status), StatusPixmap(int(status)), true, status);
    AddSeparator(124);
    AddItem(tTrayMenuItem::Lock, texts.Text("MainForm", "PopupLabel_Lock"), MenuIcon(u"zMainMenu_Lock"));
    AddItem(tTrayMenuItem::ChangeUser, texts.Text("MainForm", "PopupLabel_ChangeUser"),
            MenuIcon(u"zMainMenu_ChangeUser"));
    AddItem(tTrayMenuItem::Exit, texts.Text("MainForm", "PopupLabel_Exit"), StatusPixmap(6));

    // The width is the largest of 210, the background picture and each row's text with 28 pixels
    // before it and 12 after: a 150-pixel label gives 190, so 210 stays, while a 200-pixel one
    // gives 240.
    int width = qMax(kMinimumWidth, background_.width());
    for (const tRow& row : rows_) width = qMax(width, 28 + fontMetrics().horizontalAdvance(row.text) + 12);
    // The height is the y after the last row plus a 3-pixel bottom margin.
    setFixedSize(width, nextY_ + 3);
}

void TMainPopupForm::AddItem(tTrayMenuItem item, const QString& text, const QPixmap& icon, bool enabled,
                             tStatusesOnline status)
{
    // Each item is 18 pixels high and each separator 7; the y fixed here is what painting and hit
    // testing both use.
    rows_.append({item, status, text, icon, enabled, nextY_, 0});
    nextY_ += kItemHeight;
}

void TMainPopupForm::AddSeparator(int width)
{
    rows_.append({tTrayMenuItem::None, tStatusesOnline::Online, {}, {}, false, nextY_, width});
    nextY_ += kSeparatorHeight;
}

tTrayMenuChoice TMainPopupForm::ShowTrayMenu(QPoint at)
{
    result_ = {};
    const QScreen* screen = QGuiApplication::screenAt(at);
    // A point outside every screen falls back to the primary screen, and with no screen at all the
    // popup's own rectangle at the point serves as the area.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(at, size());
    move(MenuPlace(at, size(), area).topLeft());
    RunPopup(*this);
    return result_;
}

// Separators are never returned: each item reaches up to one pixel above its y, so a separator's
// gap belongs to the item above it. With ShowHide at y=Y and Setup at Y+25, Y+23 gives ShowHide
// and Y+24 gives Setup. A point above the first item gives the first item and one below the last
// gives the last; only a menu with no items gives -1.
int TMainPopupForm::ItemAt(int y) const
{
    int found = -1;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].item == tTrayMenuItem::None) continue;
        if (found >= 0 && rows_[i].y - 1 > y) break;
        found = i;
    }
    return found;
}

int TMainPopupForm::IndexOf(tTrayMenuItem item, tStatusesOnline status) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].item == item && (item != tTrayMenuItem::Status || rows_[i].status == status)) return i;
    return -1;
}

void TMainPopupForm::Choose(int index)
{
    if (index < 0 || index >= rows_.size()) return;
    const tRow& row = rows_[index];
    // Hovering Internet opens the sites; a click on it does nothing.
    if (row.item == tTrayMenuItem::None || row.item == tTrayMenuItem::Internet || !row.enabled) return;
    result_ = {row.item, row.status};
    hide();
}

void TMainPopupForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The background picture is anchored to the bottom-right corner.
    if (!background_.isNull())
        painter.drawPixmap(width() - background_.width(), height() - background_.height(), background_);
    painter.fillRect(0, 0, kStripWidth, height(), QColor(0xCC, 0xCC, 0x99));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The highlight is drawn only while the pointer is inside or a key has moved it; it is the
    // selector picture stretched over the row, or a flat colour when that picture is missing.
    if (pointerInside_ && current_ >= 0) {
        const QRect highlight(1, rows_[current_].y - 1, width() - 2, kItemHeight);
        if (!selector_.isNull())
            painter.drawPixmap(highlight, selector_);
        else
            painter.fillRect(highlight, QColor(0xC0, 0xD8, 0xF0));
    }
    for (const tRow& row : rows_) {
        if (row.item == tTrayMenuItem::None) {
            painter.setPen(QColor(0xA0, 0xA0, 0xA0));
            // A separator line starts 4 pixels past the strip and runs for the row's own width,
            // but stops 4 pixels short of the right edge.
            painter.drawLine(kStripWidth + 4, row.y + 2, qMin(width() - 4, kStripWidth + 4 + row.separatorWidth),
                             row.y + 2);
            continue;
        }
        painter.drawPixmap(4, row.y + 1, row.icon);
        // Disabled rows are drawn grey but are still hit-tested; Choose refuses them.
        painter.setPen(row.enabled ? QColor(Qt::black) : QColor(0x90, 0x90, 0x90));
        painter.drawText(QRect(28, row.y + 1, width() - 32, kItemHeight - 2),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, row.text);
    }
}

void TMainPopupForm::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    pointerInside_ = rect().contains(point);
    const int item = ItemAt(point.y());
    // Repaints when the row under the pointer changes, and on every move inside the popup.
    if (item != current_ || pointerInside_) {
        current_ = item;
        update();
    }
}

void TMainPopupForm::leaveEvent(QEvent*)
{
    pointerInside_ = false;
    update();
}

void TMainPopupForm::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the popup is ignored, so dragging off it chooses nothing.
    if (!rect().contains(event->position().toPoint())) return;
    Choose(ItemAt(event->position().toPoint().y()));
}

void TMainPopupForm::keyPressEvent(QKeyEvent* event)
{
    // Steps through the rows with wrap-around, skipping separators and trying at most one full
    // round; Down from the last item lands on the first.
    const auto step = [this](int direction) {
        int i = current_;
        for (int n = 0; n < rows_.size(); ++n) {
            i = (i + direction + int(rows_.size())) % int(rows_.size());
            if (rows_[i].item != tTrayMenuItem::None) break;
        }
        current_ = i;
        pointerInside_ = true;
        update();
    };
    switch (event->key()) {
        case Qt::Key_Escape:
            // Esc hides the popup with the result still empty.
            hide();
            return;
        case Qt::Key_Up:
            step(-1);
            return;
        case Qt::Key_Down:
            step(1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Choose(current_);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace kestrava
