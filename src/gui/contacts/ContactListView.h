#pragma once
#include "contacts/ContactDrag.h"
#include "contacts/ContactListActions.h"
#include "contacts/ContactListTexts.h"
#include "contacts/ContactRowLook.h"
#include "contacts/ContactsFile.h"

#include <QDateTime>
#include <QListView>
#include <QTimer>
#include <functional>
#include <memory>

namespace kestrava {

struct tSettings;
class tClock;
class TPopupAboutUserForm;
class tContactListDelegate;
class tContactListModel;
class tContactPictures;
class tErrorLog;
class tRenameForm;
class TFindContactsForm;

// The main window's contact list (ContactList): a thin view of the engine's
// rows. Clicks, keys, menus, renames, deletion and drag and drop turn into
// engine calls; the rows and the selection follow the engine's signals.
class tContactListView : public QListView {
    Q_OBJECT

public:
    tContactListView(tContactList& list, tContactsFile& file, const tContactPictures& pictures,
                     tContactListActions& actions, const tClock& clock, tContactListTexts texts,
                     QWidget* parent = nullptr);
    ~tContactListView() override;

    // The flash timers and message windows whose marks the rows show.
    void SetFlashSource(std::function<tFlashPhase()> mainFlash, std::function<tWindowMarks(int32_t uid)> windowMarks);
    void SetErrorLog(tErrorLog* errorLog);
    // The setting FontSize, in points.
    void SetFontSize(int points);
    TFindContactsForm& FindContactsForm();

    // The right button released over the selected row: its menu, then what
    // the chosen item does to what the row showed when the menu opened.
    void OpenRowMenu(int row, QPoint pointer);
    void RunGroupMenuItem(const QByteArray& groupName, int item, QPoint pointer);
    void RunContactMenuItem(int32_t uid, int item, QPoint pointer);
    // Double click or Enter: a contact's message window, or a group opened
    // or closed.
    void ActivateRow(int row);

    bool Dragging() const { return dragRow_ >= 0 && dragging_; }
    tDragCursor DragCursorNow() const { return dragCursor_; }
    QTimer& TimerDragAndDrop() { return timerDragAndDrop_; }

    // The main window may not grow below the screen's work area.
    static bool MainWindowHeightAllowed(int top, int height, const QRect& workArea);

    // --- the contact information pop-up -----------------------------------
    // ShowPopupAbout and RoundedOther come from these settings; without
    // them the defaults hold.
    void SetPopupAboutSettings(const tSettings* settings) { popupSettings_ = settings; }
    // A key or the caption button of the main window: for 4 seconds the
    // pointer opens no pop-up.
    void NoteUserAction();
    // The pointer moved over the list (list and screen points): a pop-up
    // shown goes, and the delay starts again when the setting, or Ctrl,
    // allows a pop-up.
    void PointerMoved(QPoint listPoint, QPoint screenPoint, bool ctrlHeld);
    // The end of the delay: the pop-up for the contact row under the point
    // where the pointer rests.
    void AboutUserTimerTimer();
    void ClosePopupAbout();
    TPopupAboutUserForm* PopupAbout() const { return popupAbout_.get(); }
    QTimer& AboutUserTimer() { return aboutUserTimer_; }
    // Where the pointer is on the screen; tests put theirs.
    std::function<QPoint()> cursorPos;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    tRowLookInputs LookInputs() const;
    void FollowSelection(int row);
    void DragOver(QPoint pointer);
    void EndDrag();
    void TimerDragAndDropTimer();
    void ShowRenameWindow(std::unique_ptr<tRenameForm> form, QPoint pointer);

    tContactList& list_;
    tContactsFile& file_;
    const tContactPictures& pictures_;
    tContactListActions& actions_;
    const tClock& clock_;
    tContactListTexts texts_;
    tContactListModel* model_;
    tContactListDelegate* delegate_;
    std::unique_ptr<TFindContactsForm> findForm_;
    std::function<tFlashPhase()> mainFlash_;
    std::function<tWindowMarks(int32_t uid)> windowMarks_;
    QTimer timerDragAndDrop_;
    bool following_ = false;
    int dragRow_ = -1;
    bool dragging_ = false;
    QPoint pressPoint_;
    QPoint dragPoint_;
    tDragCursor dragCursor_ = tDragCursor::None;

    const tSettings* popupSettings_ = nullptr;
    std::unique_ptr<TPopupAboutUserForm> popupAbout_;
    QTimer aboutUserTimer_;
    // While the pop-up shows: the pointer leaving its place closes it.
    QTimer popupWatch_;
    QPoint hoverListPoint_{-1, -1};
    QPoint hoverScreenPoint_;
    QDateTime lastUserAction_;
    bool menuOpen_ = false;
};

}  // namespace kestrava
