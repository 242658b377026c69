/*
 * Connects a QListView to the engine's contact list through a model and a delegate that both read
 * the engine's table. Selection runs both ways: engine signals move the view's selection under the
 * following_ guard, and user changes go back through SelectRow. A left drag past the start
 * distance gives drop cursors and timed auto-scroll, and ends in DropOnList. A right release over
 * the selected row opens a group or contact menu, whose choice acts on the group name or UID
 * captured when it opened. A resting pointer starts the delay for the contact pop-up, and a watch
 * timer closes the pop-up once the pointer moves.
 */
#include "contacts/ContactListView.h"

#include "base/Clock.h"
#include "contacts/ContactListDelegate.h"
#include "contacts/ContactListEdits.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactMenu.h"
#include "contacts/ContactPictures.h"
#include "contacts/FindContactsForm.h"
#include "contacts/PopupAboutUserForm.h"
#include "contacts/RenameForms.h"

#include "app/Settings.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

namespace kestrava {

namespace {

constexpr int kRowHeight = tContactListDelegate::kRowHeight;
// The pointer rests this long before the pop-up shows.
constexpr int kPopupDelayMs = 900;
// After a key in the main window the pointer opens no pop-up for so long.
constexpr qint64 kQuietAfterKeyMs = 4000;
// While the pop-up shows, the pointer position is checked this often, in milliseconds.
constexpr int kPopupWatchMs = 25;

}  // namespace

tContactListView::tContactListView(tContactList& list, tContactsFile& file, const tContactPictures& pictures,
                                   tContactListActions& actions, const tClock& clock, tContactListTexts texts,
                                   QWidget* parent)
    : QListView(parent),
      list_(list),
      file_(file),
      pictures_(pictures),
      actions_(actions),
      clock_(clock),
      texts_(std::move(texts)),
      model_(new tContactListModel(list, this)),
      delegate_(new tContactListDelegate(
          list, pictures, [this] { return LookInputs(); }, this))
{
    setObjectName(QStringLiteral("ContactList"));
    setModel(model_);
    setItemDelegate(delegate_);
    delegate_->SetScrolling([this] { return verticalScrollBar()->isSliderDown(); });
    // Uniform sizes are valid here because the delegate gives every row the same height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The background picture becomes the Base brush that unselected rows are filled with. If the
    // picture is missing, the palette is left unchanged.
    const QPixmap background = pictures_.Picture(QStringLiteral("zclBackground1"));
    if (!background.isNull()) {
        QPalette palette = this->palette();
        palette.setBrush(QPalette::Base, QBrush(background));
        setPalette(palette);
    }

    // Repaint requests only redraw the viewport, without resetting the model.
    connect(&list_, &tContactList::repaintRequested, viewport(), qOverload<>(&QWidget::update));
    connect(&list_, &tContactList::selectionChanged, this, &tContactListView::FollowSelection);
    timerDragAndDrop_.setInterval(500);
    connect(&timerDragAndDrop_, &QTimer::timeout, this, &tContactListView::TimerDragAndDropTimer);
    // By default the real cursor is read. Tests replace this.
    cursorPos = [] { return QCursor::pos(); };
    // Tracking makes moves arrive with no button held, and these moves drive the pop-up delay.
    setMouseTracking(true);
    aboutUserTimer_.setSingleShot(true);
    aboutUserTimer_.setInterval(kPopupDelayMs);
    connect(&aboutUserTimer_, &QTimer::timeout, this, &tContactListView::AboutUserTimerTimer);
    popupWatch_.setInterval(kPopupWatchMs);
    // Any move away from the screen point where the pop-up opened, even by one pixel, closes it.
    connect(&popupWatch_, &QTimer::timeout, this, [this] {
        if (cursorPos() != hoverScreenPoint_) ClosePopupAbout();
    });
    // The view starts with the engine's current selection.
    FollowSelection(list_.SelectedRow());
}

tContactListView::~tContactListView() = default;

void tContactListView::SetFlashSource(std::function<tFlashPhase()> mainFlash,
                                      std::function<tWindowMarks(int32_t uid)> windowMarks)
{
    mainFlash_ = std::move(mainFlash);
    windowMarks_ = std::move(windowMarks);
}

void tContactListView::SetErrorLog(tErrorLog* errorLog)
{
    delegate_->SetErrorLog(errorLog);
}

void tContactListView::SetFontSize(int points)
{
    QFont font = this->font();
    font.setPointSize(points);
    setFont(font);
}

TFindContactsForm& tContactListView::FindContactsForm()
{
    // The form is made on first use, owned by the view, and reused afterwards.
    if (!findForm_) findForm_ = std::make_unique<TFindContactsForm>(list_);
    return *findForm_;
}

tRowLookInputs tContactListView::LookInputs() const
{
    tRowLookInputs inputs;
    inputs.today = clock_.Now().date();
    if (mainFlash_) inputs.mainFlash = mainFlash_();
    // The function itself is passed on, so it is called for each UID as rows are laid out.
    inputs.windowMarks = windowMarks_;
    return inputs;
}

bool tContactListView::MainWindowHeightAllowed(int top, int height, const QRect& workArea)
{
    // bottom() is the last pixel row, hence the +1. With a work area from 0 to 1079, top 100 plus
    // height 980 reaches 1080 and is allowed, while 981 is not.
    return top + height <= workArea.bottom() + 1;
}

// --- selection -------------------------------------------------------------

void tContactListView::FollowSelection(int row)
{
    // following_ marks changes made here, so selectionChanged does not send them back to the
    // engine.
    following_ = true;
    // A row outside the model, including -1, clears the view's selection.
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model_->index(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    following_ = false;
}

void tContactListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (following_) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // The first selected row, or -1 when nothing is selected, goes to the engine.
    list_.SelectRow(rows.isEmpty() ? -1 : rows.first().row());
}

void tContactListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Moving into the list from another control steps the selection one row
    // down; a window coming back to the front does not.
    const Qt::FocusReason reason = event->reason();
    // The step happens only when a row exists below the current one. OtherFocusReason also causes
    // a step.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason)
        if (list_.SelectedRow() + 1 < list_.RowCount()) list_.SelectRow(list_.SelectedRow() + 1);
}

// --- mouse and keys --------------------------------------------------------

void tContactListView::mousePressEvent(QMouseEvent* event)
{
    const int row = indexAt(event->position().toPoint()).row();
    // A right press only selects the row. The menu waits for the release.
    if (event->button() == Qt::RightButton) {
        if (row >= 0) list_.SelectRow(row);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A left press closes the pop-up and records the row and point as a possible drag. A press
        // on empty space gives row -1, which never drags.
        ClosePopupAbout();
        dragRow_ = row;
        dragging_ = false;
        pressPoint_ = event->position().toPoint();
    }
    QListView::mousePressEvent(event);
}

void tContactListView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragRow_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        const QPoint pointer = event->position().toPoint();
        // Until the pointer has moved startDragDistance, as a Manhattan distance, this is still a
        // click, and the base class does not see the move.
        if (!dragging_ && (pointer - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        DragOver(pointer);
        return;
    }
    // Only moves with no button held feed the pop-up logic.
    if (event->buttons() == Qt::NoButton)
        PointerMoved(event->position().toPoint(), event->globalPosition().toPoint(),
                     event->modifiers() & Qt::ControlModifier);
    QListView::mouseMoveEvent(event);
}

void tContactListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pointer = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const int row = indexAt(pointer).row();
        // The menu opens only when the release lands on the selected row. Any other release does
        // nothing.
        if (row >= 0 && row == list_.SelectedRow()) OpenRowMenu(row, pointer);
        return;
    }
    if (event->button() == Qt::LeftButton && Dragging()) {
        // dragRow_ is kept because EndDrag resets it. The target row is -1 when the drop lands on
        // empty space.
        const int dragged = dragRow_;
        DragOver(pointer);
        const int over = indexAt(pointer).row();
        EndDrag();
        DropOnList(list_, file_, dragged, over);
        return;
    }
    // Every other release clears any drag state first and then reaches the base class.
    EndDrag();
    QListView::mouseReleaseEvent(event);
}

void tContactListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = indexAt(event->position().toPoint()).row();
    // The base class never sees a double click, and double clicks on empty space are ignored.
    if (event->button() == Qt::LeftButton && row >= 0) ActivateRow(row);
}

void tContactListView::keyPressEvent(QKeyEvent* event)
{
    // Every key starts the quiet period and closes the pop-up.
    NoteUserAction();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter with nothing selected is absorbed and not passed on.
        if (list_.SelectedRow() >= 0) ActivateRow(list_.SelectedRow());
        return;
    }
    QListView::keyPressEvent(event);
}

void tContactListView::wheelEvent(QWheelEvent* event)
{
    ClosePopupAbout();
    QListView::wheelEvent(event);
}

void tContactListView::leaveEvent(QEvent* event)
{
    ClosePopupAbout();
    // The stored point is reset, so coming back to the same spot counts as a new move.
    hoverListPoint_ = QPoint(-1, -1);
    QListView::leaveEvent(event);
}

void tContactListView::ActivateRow(int row)
{
    // The row is resolved now. A row that is neither a contact nor a group does nothing.
    const tListTarget target = TargetOfRow(list_.Table(), row);
    if (target.IsContact())
        actions_.OpenContact(target.uid);
    else if (target.IsGroup())
        ToggleGroup(list_, file_, target.groupName);
}

// --- drag and drop -----------------------------------------------------------

void tContactListView::DragOver(QPoint pointer)
{
    dragPoint_ = pointer;
    // The cursor changes only when DragCursor gives something other than None. Otherwise the
    // previous cursor stays.
    const int over = DropRow(indexAt(pointer).row(), list_.RowCount());
    dragCursor_ = DragCursor(list_.Table(), dragRow_, over);
    if (dragCursor_ != tDragCursor::None) viewport()->setCursor(pictures_.DragCursor(dragCursor_));
    // The auto-scroll timer runs only while AutoScrollStep gives a non-zero step for the pointer's
    // height.
    if (AutoScrollStep(pointer.y(), viewport()->height(), kRowHeight) != 0) {
        if (!timerDragAndDrop_.isActive()) timerDragAndDrop_.start();
    } else {
        timerDragAndDrop_.stop();
    }
}

void tContactListView::TimerDragAndDropTimer()
{
    // Each tick scrolls by the step and re-runs DragOver at the last point, because the row under
    // a still pointer changes. The timer stops when there is no step or the scroll bar is at its
    // end.
    const int step = Dragging() ? AutoScrollStep(dragPoint_.y(), viewport()->height(), kRowHeight) : 0;
    QScrollBar* bar = verticalScrollBar();
    if (step == 0 || (step < 0 && bar->value() == bar->minimum()) || (step > 0 && bar->value() == bar->maximum())) {
        timerDragAndDrop_.stop();
        return;
    }
    bar->setValue(bar->value() + step);
    DragOver(dragPoint_);
}

void tContactListView::EndDrag()
{
    timerDragAndDrop_.stop();
    dragRow_ = -1;
    dragging_ = false;
    dragCursor_ = tDragCursor::None;
    viewport()->unsetCursor();
}

// --- menus -------------------------------------------------------------------

void tContactListView::OpenRowMenu(int row, QPoint pointer)
{
    // The menu waits for the user while lines keep arriving: what it acts on
    // is named now and looked up again when an item is chosen.
    const tListTarget target = TargetOfRow(list_.Table(), row);
    if (target.kind == tListTarget::tKind::None) return;
    ClosePopupAbout();
    // The delay must not end in a pop-up over the menu.
    menuOpen_ = true;
    const QPoint global = viewport()->mapToGlobal(pointer);
    if (target.IsGroup()) {
        const int item = RunContactMenu(this, GroupMenuItems(texts_.groupMenu), pictures_, global, kRowHeight);
        // RunContactMenu returns the chosen index, so the flag is cleared before the item runs.
        menuOpen_ = false;
        RunGroupMenuItem(target.groupName, item, pointer);
    } else {
        const int item = RunContactMenu(this, ContactMenuItems(texts_.contactMenu), pictures_, global, kRowHeight);
        menuOpen_ = false;
        RunContactMenuItem(target.uid, item, pointer);
    }
}

void tContactListView::RunGroupMenuItem(const QByteArray& groupName, int item, QPoint pointer)
{
    // Items 0 and 1 open or close all groups. Any other index does nothing.
    switch (item) {
        case 0:
        case 1:
            SetAllGroupsExpanded(list_, file_, item == 0);
            break;
        case 2:
            ShowRenameWindow(TRenameGroupForm::ForGroup(list_, file_, texts_, pictures_, groupName, this), pointer);
            break;
        case 3:
            FindContactsForm().show();
            FindContactsForm().raise();
            break;
        default:
            break;
    }
}

void tContactListView::RunContactMenuItem(int32_t uid, int item, QPoint pointer)
{
    // If the contact was removed while the menu was open, no item runs.
    if (list_.Table().FindContactByUid(uid) < 0) return;
    switch (item) {
        case 0:
            actions_.OpenContact(uid);
            break;
        case 1:
            actions_.AboutContact(uid);
            break;
        case 2:
            actions_.AdjustContact(uid);
            break;
        case 3:
            actions_.ContactHistory(uid);
            break;
        case 4:
            actions_.DownloadedFiles(uid);
            break;
        case 5:
            actions_.ContactShare(uid);
            break;
        case 6:
            ShowRenameWindow(TRenameContactForm::ForContact(list_, file_, texts_, pictures_, uid, this), pointer);
            break;
        case 7:
            // Deletion goes straight to the contacts file, with no confirmation here.
            file_.DeleteContact(uid);
            break;
        case 8:
            actions_.SendFiles(uid);
            break;
        default:
            break;
    }
}

void tContactListView::ShowRenameWindow(std::unique_ptr<tRenameForm> form, QPoint pointer)
{
    // A factory may return null, and then nothing is shown.
    if (!form) return;
    const QScreen* screen = this->screen();
    // The form is placed using the main window's frame, the pointer's screen height and the work
    // area, or an empty rectangle when there is no screen.
    form->PlaceAt(window()->frameGeometry(), viewport()->mapToGlobal(pointer).y(),
                  screen ? screen->availableGeometry() : QRect());
    form->exec();
}

// --- the contact information pop-up -------------------------------------------

void tContactListView::NoteUserAction()
{
    lastUserAction_ = clock_.Now();
    ClosePopupAbout();
}

void tContactListView::PointerMoved(QPoint listPoint, QPoint screenPoint, bool ctrlHeld)
{
    // The user works with the keyboard: the pointer merely lies there.
    if (lastUserAction_.isValid()) {
        // For example, a key at 0 ms and a move at 3500 ms is ignored because 3500 < 4000. A
        // negative gap, from the clock moving back, does not block.
        const qint64 since = lastUserAction_.msecsTo(clock_.Now());
        if (since >= 0 && since < kQuietAfterKeyMs) return;
    }
    aboutUserTimer_.stop();
    // A repeated move at the same point stops the pending delay without starting it again.
    if (listPoint == hoverListPoint_) return;
    ClosePopupAbout();
    // Without settings, a default tSettings supplies the value.
    const bool wanted = popupSettings_ ? popupSettings_->ShowPopupAbout : tSettings().ShowPopupAbout;
    // When neither the setting nor Ctrl allows a pop-up, the hover point stays unchanged and
    // nothing is pending.
    if (!wanted && !ctrlHeld) return;
    hoverListPoint_ = listPoint;
    hoverScreenPoint_ = screenPoint;
    aboutUserTimer_.start();
}

void tContactListView::AboutUserTimerTimer()
{
    aboutUserTimer_.stop();
    // No pop-up is shown while a menu or any pop-up widget is active, or if the pointer has moved
    // since the delay began.
    if (menuOpen_ || QApplication::activePopupWidget() || cursorPos() != hoverScreenPoint_) return;
    const tListTarget target = TargetOfRow(list_.Table(), indexAt(hoverListPoint_).row());
    if (!target.IsContact()) return;
    // The UID is looked up again, in case the contact has gone since the row was drawn.
    const int index = list_.Table().FindContactByUid(target.uid);
    if (index < 0) return;
    // The pop-up is created once and reused for each contact.
    if (!popupAbout_) popupAbout_ = std::make_unique<TPopupAboutUserForm>();
    const bool rounded = popupSettings_ ? popupSettings_->RoundedOther : tSettings().RoundedOther;
    popupAbout_->ShowFor(list_.Table().ContactTable[size_t(index)], hoverScreenPoint_, rounded);
    popupWatch_.start();
}

void tContactListView::ClosePopupAbout()
{
    aboutUserTimer_.stop();
    popupWatch_.stop();
    if (popupAbout_) popupAbout_->hide();
    // The actions are told to close their pop-up on every call, even when none was shown here.
    actions_.ClosePopupAbout();
}

}  // namespace kestrava
