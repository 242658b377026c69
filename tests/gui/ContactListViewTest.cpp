/*
 * Drives the contact-list view in a live Qt application: a fixed table of six contacts in three
 * groups is shown, then synthetic mouse, key, wheel and leave events act on it. The fixture wires
 * the table, list, contacts file, fake clock, settings and recording actions together. Each test
 * changes one of them and checks the others: pixels grabbed from the viewport, rows of the view's
 * model, or uids the actions recorded. Menus and message boxes block in their own event loops, so
 * OnNextModal is armed before the event that opens one and acts from inside it. Placement rules
 * for menus and windows are checked without any widget.
 */
#include "TestContactPictures.h"
#include "app/MessageDialog.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "contacts/ContactListEdits.h"
#include "contacts/ContactListView.h"
#include "contacts/ContactMenu.h"
#include "contacts/FindContactsForm.h"
#include "contacts/PopupAboutUserForm.h"
#include "contacts/RenameForms.h"
#include "support/RecordingFrontend.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// The user's own uid. The fixture creates its user folder and hands the uid to the contacts file.
constexpr int32_t kOwnUid = 55500001;

// Records every action call, so tests can compare the uids opened or asked for history and count
// pop-up closes.
class tRecordingActions : public tContactListActions {
public:
    void OpenContact(int32_t uid) override { opened.push_back(uid); }
    void ContactHistory(int32_t uid) override { histories.push_back(uid); }
    void ClosePopupAbout() override { ++popupsClosed; }
    std::vector<int32_t> opened, histories;
    int popupsClosed = 0;
};

// Runs `step` on the next modal window or pop-up that opens, from inside its
// event loop.
void OnNextModal(std::function<void(QWidget*)> step)
{
    // A timer polls because the call that opens a menu or dialog returns only after it closes. The
    // timer lives on the heap and deletes itself once a visible window is found. A QMenu is an
    // active pop-up, not a modal widget, so pop-ups are checked first. A window that is not yet
    // visible is skipped and polling goes on.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        QWidget* modal = QApplication::activePopupWidget();
        if (!modal) modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Stopped before `step` runs, so events processed inside `step` cannot run it a second
        // time on the same window.
        poll->stop();
        poll->deleteLater();
        step(modal);
    });
    poll->start();
}

// `item` counts every QAction of the menu, separators included. A failed ASSERT returns early
// without touching the menu.
void TriggerMenuItem(QWidget* popup, int item)
{
    auto* menu = qobject_cast<QMenu*>(popup);
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->actions().size(), item);
    // As the user chooses: the item made active, then Enter.
    menu->setActiveAction(menu->actions()[item]);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
}

// Groups "Бухгалтерия" (Анна on-line with a birthday today and two pictures,
// Борис away, Вера off-line), "Склад" (Глеб computer off, Дина busy) and the
// collapsed "Руководство" (Ефим).
class tViewTest : public ::testing::Test {
protected:
    // The fake clock stands on the same day and month as Анна's birthday, so her row carries the
    // birthday mark.
    tViewTest()
        : folders(QStringLiteral("/p"), dir.path()),
          clock(QDateTime(QDate(2026, 3, 10), QTime(10, 20))),
          list(table),
          file(list, folders, kOwnUid, settings, clock, frontend)
    {
        // Members are built in declaration order, so `dir` exists before `folders` uses its path.
        QDir().mkpath(folders.UserFolder(kOwnUid));
        struct {
            int32_t uid;
            const char* name;
            const char* group;
            tStatusesOnline status;
        } people[] = {
            {10000001, "Анна Петрова", "Бухгалтерия", tStatusesOnline::Online},
            {10000002, "Борис", "Бухгалтерия", tStatusesOnline::Away},
            {10000003, "Вера", "Бухгалтерия", tStatusesOnline::Offline},
            {10000004, "Глеб", "Склад", tStatusesOnline::OffComp},
            {10000005, "Дина", "Склад", tStatusesOnline::Busy},
            {10000006, "Ефим", "Руководство", tStatusesOnline::Online},
        };
        for (const auto& p : people) {
            const int index =
                table
                    .PlaceContact(p.uid, ToCp1251(QString::fromUtf8(p.name)), ToCp1251(QString::fromUtf8(p.group)),
                                  "10.0.0." + QByteArray::number(p.uid % 100), true, "General")
                    .index;
            // The status is set after placing, through the index PlaceContact returned.
            table.ContactTable[size_t(index)].Status = p.status;
        }
        // Index 0 is taken to be Анна, the first contact placed.
        tContact& anna = table.ContactTable[0];
        anna.Birthday = ToDateTime(QDateTime(QDate(1990, 3, 10), QTime(0, 0)));
        // These two values become the third and fourth pictures of Анна's row, checked by the
        // first test.
        anna.xStatus1 = 5;
        anna.xStatus2 = 7;
        table.ContactTable[1].Nick = ToCp1251(QStringLiteral("Бобби"));
        // Group 2 is Руководство. Collapsing it hides Ефим's row, which leaves eight rows.
        table.GroupTable[2].Expanded = false;
        // Rebuilt after every edit and before the view exists, so the view's first rows already
        // show them.
        list.RebuildContactList();

        view = std::make_unique<tContactListView>(list, file, pictures, actions, clock, tContactListTexts());
        view->resize(240, 300);
        view->show();
    }

    QRect RowRect(int row) const { return view->visualRect(view->model()->index(row, 0)); }
    QPoint RowCentre(int row) const { return RowRect(row).center(); }
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::MouseButtons held = Qt::NoButton)
    {
        // The global position is mapped from the viewport, so handlers reading either position
        // agree.
        QMouseEvent event(type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
    void Click(Qt::MouseButton button, QPoint at)
    {
        // A press reports its own button as held; a release reports none, as Qt does.
        Mouse(QEvent::MouseButtonPress, button, at, button);
        Mouse(QEvent::MouseButtonRelease, button, at);
    }
    QImage Shot() const { return view->viewport()->grab().toImage(); }
    // Gives 0 for a group row, so such rows never match a contact uid.
    int32_t UidAt(int row) const
    {
        const tListTarget target = TargetOfRow(table, row);
        return target.IsContact() ? target.uid : 0;
    }

    QTemporaryDir dir;
    tFolders folders;
    tSettings settings;
    tFakeClock clock;
    tRecordingFrontend frontend;
    tContactTable table;
    tContactList list;
    tContactsFile file;
    tTestContactPictures pictures;
    tRecordingActions actions;
    std::unique_ptr<tContactListView> view;
};

// Pictures sit 19 px apart from x 21. Each is sampled 8 px in and 10 px down. For Анна: status at
// 21, birthday mark at 40, then extended pictures 5 and 7 at 59 and 78.
TEST_F(tViewTest, RowsShowStatesBirthdaysAndPictures)
{
    // Rows: 0 Бухгалтерия, 1 Анна, 2 Борис, 3 Вера, 4 Склад, 5 Глеб, 6 Дина, 7 Руководство.
    ASSERT_EQ(view->model()->rowCount(), 8);
    const QImage shot = Shot();
    const auto pixel = [&](int row, int x) {
        return QColor(shot.pixel(RowRect(row).left() + x, RowRect(row).top() + 10)).rgb();
    };
    EXPECT_EQ(pixel(1, 21 + 8), tTestContactPictures::StatusColour(1).rgb());
    EXPECT_EQ(pixel(1, 40 + 8), tTestContactPictures::ExtendedColour(0).rgb()) << "birthday mark";
    EXPECT_EQ(pixel(1, 59 + 8), tTestContactPictures::ExtendedColour(5).rgb());
    EXPECT_EQ(pixel(1, 78 + 8), tTestContactPictures::ExtendedColour(7).rgb());
    // Away, Offline, OffComp and Busy map to status pictures 2, 6, 7 and 4.
    for (const auto& [row, status] : {std::pair{2, 2}, {3, 6}, {5, 7}, {6, 4}})
        EXPECT_EQ(pixel(row, 21 + 8), tTestContactPictures::StatusColour(status).rgb()) << row;
    // Group headers draw their picture at x 3: the open group uses 11, the collapsed one 12.
    EXPECT_EQ(pixel(0, 3 + 8), tTestContactPictures::StatusColour(11).rgb());
    EXPECT_EQ(pixel(7, 3 + 8), tTestContactPictures::StatusColour(12).rgb());
    // Борис's row shows his nick, not his name.
    EXPECT_EQ(view->model()->data(view->model()->index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("Бобби"));

    // The selected row: highlight picture inside a green frame.
    list.SelectRow(3);
    const QImage selected = Shot();
    const QRect r = RowRect(3);
    // Column 1 lies on the frame; 20 px from the right edge lies inside the highlight.
    EXPECT_EQ(QColor(selected.pixel(r.left() + 1, r.top() + 10)), QColor(0, 192, 0));
    EXPECT_EQ(QColor(selected.pixel(r.right() - 20, r.top() + 10)), QColor(200, 240, 190));
}

TEST_F(tViewTest, LongNamesAreCutAndDrawnAsPlainText)
{
    const QImage shortName = Shot();
    // Markup in a name must be drawn as text. The model returns it raw, starting with "<b>".
    table.ContactTable[2].Name = ToCp1251(QStringLiteral("<b>Очень</b> длинное имя сотрудника бухгалтерии"));
    list.RebuildContactList();
    EXPECT_EQ(view->model()->data(view->model()->index(3, 0), Qt::DisplayRole).toString().left(3), "<b>");
    const QImage longName = Shot();
    // The name is cut short of the row's right edge: the last pixels there
    // are the background, as with a short name.
    const QRect r = RowRect(3);
    bool drawn = false;
    // The right-edge column must match the short-name image at every y. Somewhere in x 41 to 99
    // the long name must change pixels.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        EXPECT_EQ(longName.pixel(r.right(), y), shortName.pixel(r.right(), y)) << y;
        for (int x = r.left() + 41; x < r.left() + 100; ++x) drawn |= longName.pixel(x, y) != shortName.pixel(x, y);
    }
    EXPECT_TRUE(drawn) << "the long name is drawn";
}

TEST_F(tViewTest, ADeleteChosenInTheMenuHitsItsContactThoughAWelcomeMovesTheRows)
{
    // Row 3 is Вера. Menu item 7 is the delete.
    const int row = 3;
    ASSERT_EQ(UidAt(row), 10000003);
    // Runs inside the menu's loop. The new contact is placed, then moved 3 places up, so the rows
    // shift before the delete fires. The delete must still follow the uid taken when the menu
    // opened, not row 3.
    OnNextModal([&](QWidget* menu) {
        // A new colleague arrives at the top of the group while the menu is open.
        table.PlaceContact(10000009, "new", ToCp1251(QStringLiteral("Бухгалтерия")), "10.0.0.9", true, "General");
        MoveContactBy(list, file, 10000009, -3);
        TriggerMenuItem(menu, 7);
    });
    // This press opens the menu and returns only after it closes. By then the row has been
    // selected.
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, RowCentre(row), Qt::RightButton);
    EXPECT_EQ(list.SelectedRow(), row);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, RowCentre(row));

    EXPECT_FALSE(table.ContactExists(10000003));
    for (int32_t uid : {10000001, 10000002, 10000009}) EXPECT_TRUE(table.ContactExists(uid)) << uid;
    // Deleting a contact also closes any information pop-up.
    EXPECT_GE(actions.popupsClosed, 1);
}

TEST_F(tViewTest, GroupMenuClosesAllAndContactMenuOpensHistory)
{
    // On a group header, item 1 closes every group: three header rows remain, and the selection
    // goes to row 0.
    OnNextModal([](QWidget* menu) { TriggerMenuItem(menu, 1); });
    Click(Qt::RightButton, RowCentre(4));
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(list.SelectedRow(), 0);
    EXPECT_EQ(view->currentIndex().row(), 0);

    // Item 0 opens every group: 3 headers plus 6 contacts give 9 rows, Ефим's included. Row 6 is
    // then Дина, and item 3 asks for her history.
    OnNextModal([](QWidget* menu) { TriggerMenuItem(menu, 0); });
    Click(Qt::RightButton, RowCentre(0));
    EXPECT_EQ(view->model()->rowCount(), 9);
    OnNextModal([](QWidget* menu) { TriggerMenuItem(menu, 3); });
    Click(Qt::RightButton, RowCentre(6));
    EXPECT_EQ(actions.histories, std::vector<int32_t>{10000005});
}

TEST_F(tViewTest, DoubleClickAndEnter)
{
    // A double-click on a header toggles its group. Closing Бухгалтерия removes three rows,
    // leaving 0 Бухгалтерия, 1 Склад, 2 Глеб, 3 Дина, 4 Руководство.
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, RowCentre(0), Qt::LeftButton);
    EXPECT_EQ(view->model()->rowCount(), 5) << "the group closed";
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, RowCentre(3), Qt::LeftButton);
    EXPECT_EQ(actions.opened, std::vector<int32_t>{10000005});
    list.SelectRow(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter opens the selected contact, row 2 being Глеб.
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_EQ(actions.opened, (std::vector<int32_t>{10000005, 10000004}));
}

TEST_F(tViewTest, DragWithinTheGroupAndOutside)
{
    // Анна onto Вера's row: within the group.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, RowCentre(1), Qt::LeftButton);
    // Moving with the button held starts the drag. The cursor shows a contact may drop here.
    Mouse(QEvent::MouseMove, Qt::NoButton, RowCentre(2), Qt::LeftButton);
    EXPECT_TRUE(view->Dragging());
    EXPECT_EQ(view->DragCursorNow(), tDragCursor::User);
    Mouse(QEvent::MouseMove, Qt::NoButton, RowCentre(3), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, RowCentre(3));
    // Анна now takes row 3 and Борис moves up to row 1. The drop row stays selected.
    EXPECT_EQ(UidAt(3), 10000001);
    EXPECT_EQ(UidAt(1), 10000002);
    EXPECT_EQ(list.SelectedRow(), 3);
    EXPECT_FALSE(view->Dragging());

    // Борис onto Дина's row: another group, nothing moves.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, RowCentre(1), Qt::LeftButton);
    Mouse(QEvent::MouseMove, Qt::NoButton, RowCentre(6), Qt::LeftButton);
    EXPECT_EQ(view->DragCursorNow(), tDragCursor::NoUser);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, RowCentre(6));
    EXPECT_EQ(UidAt(1), 10000002);
    EXPECT_EQ(UidAt(6), 10000005);

    // A group header onto another: the groups change places.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, RowCentre(4), Qt::LeftButton);
    Mouse(QEvent::MouseMove, Qt::NoButton, RowCentre(0), Qt::LeftButton);
    EXPECT_EQ(view->DragCursorNow(), tDragCursor::Group);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, RowCentre(0));
    EXPECT_EQ(FromCp1251(table.GroupTable[0].GroupName), QStringLiteral("Склад"));
}

TEST_F(tViewTest, DragNearTheBottomScrollsRowByRow)
{
    // Thirty more contacts overflow the 300 px view, so it can scroll.
    for (int i = 0; i < 30; ++i)
        table.PlaceContact(10000100 + i, "x", ToCp1251(QStringLiteral("Склад")), "10.0.1.1", true, "General");
    list.RebuildContactList();
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, RowCentre(5), Qt::LeftButton);
    // A pointer within 5 px of the viewport's bottom starts the drag scroll timer. Moving back to
    // y 100 stops it.
    Mouse(QEvent::MouseMove, Qt::NoButton, QPoint(50, view->viewport()->height() - 5), Qt::LeftButton);
    EXPECT_TRUE(view->TimerDragAndDrop().isActive());
    const int before = view->verticalScrollBar()->value();
    // The timer scrolls at least two rows within five seconds.
    ASSERT_TRUE(WaitFor([&] { return view->verticalScrollBar()->value() >= before + 2; }, 5000));
    Mouse(QEvent::MouseMove, Qt::NoButton, QPoint(50, 100), Qt::LeftButton);
    EXPECT_FALSE(view->TimerDragAndDrop().isActive());
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(50, 100));

    // Rows rebuilt for an arrival leave the list where the user scrolled it.
    const int scrolled = view->verticalScrollBar()->value();
    // A rebuild for a new contact must keep the scroll value the user left.
    table.PlaceContact(10000200, "late", "Z", "10.0.2.1", true, "General");
    list.RebuildContactList();
    QApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
}

TEST_F(tViewTest, RenameWindowRefusesStoresAndForgetsAVanishedContact)
{
    // The name is shown padded with one space on each side.
    auto form = TRenameContactForm::ForContact(list, file, tContactListTexts(), pictures, 10000001);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ContactName->text(), QStringLiteral(" Анна Петрова "));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Переименовать контакт"));

    // Борис already carries the nick Бобби. The spaces are trimmed before comparing, so the save
    // is refused.
    form->Nick_Edit->setText(QStringLiteral(" Бобби "));
    QString refusal;
    // The refusal box is read and dismissed from inside its own loop.
    OnNextModal([&](QWidget* box) {
        refusal = static_cast<TMessageForm*>(box)->Text()->text();
        static_cast<QDialog*>(box)->reject();
    });
    form->SaveClick();
    EXPECT_EQ(refusal, QStringLiteral("Таким псевдонимом уже назван\nконтакт 'Борис'"));
    // Result stays Rejected, QDialog's default, so the form was not accepted and Анна's nick is
    // untouched.
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(table.ContactTable[0].Nick.isEmpty());

    form->Nick_Edit->setText(QStringLiteral("Аня"));
    form->SaveClick();
    // A free nick is stored, and the view's row 1 shows it at once.
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(FromCp1251(table.ContactTable[0].Nick), QStringLiteral("Аня"));
    EXPECT_EQ(view->model()->data(view->model()->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Аня"));

    // Вера is deleted while her rename window is open: the window closes
    // without renaming anybody.
    auto vera = TRenameContactForm::ForContact(list, file, tContactListTexts(), pictures, 10000003);
    // Вера is removed after her form was built. Saving then accepts, yet no contact gets the nick.
    ASSERT_EQ(file.DeleteContact(10000003), tContactsFile::tDeleteOutcome::Deleted);
    vera->Nick_Edit->setText(QStringLiteral("Верочка"));
    vera->SaveClick();
    EXPECT_EQ(vera->result(), QDialog::Accepted);
    for (const tContact& c : table.ContactTable) EXPECT_NE(FromCp1251(c.Nick), QStringLiteral("Верочка"));
}

TEST_F(tViewTest, FindContactsFormSearchesAndSelects)
{
    TFindContactsForm& form = view->FindContactsForm();
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Поиск контактов"));
    // Leading spaces are dropped from the search text. The match ignores case, so "анна" finds
    // "Анна Петрова".
    form.FindData_Edit->setText(QStringLiteral("  анна"));
    EXPECT_EQ(form.FindData_Edit->text(), QStringLiteral("анна"));
    QTableWidget* grid = form.Found_StringGrid;
    // The grid keeps a fixed number of rows. Rows without a match hold no items.
    EXPECT_EQ(grid->rowCount(), TFindContactsForm::kEmptyGridRows);
    ASSERT_NE(grid->item(0, 0), nullptr);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Анна Петрова"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Бухгалтерия"));
    // The uid column is padded with two leading spaces.
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("  10000001"));
    EXPECT_EQ(grid->item(1, 0), nullptr);
    // Clicking a found row selects its contact. The view's current row follows to Анна's row 1.
    form.Found_StringGridClick(0);
    EXPECT_EQ(list.SelectedUid(), 10000001);
    EXPECT_EQ(view->currentIndex().row(), 1);

    // Ефим's group is collapsed: his row is not shown, the selection stays.
    form.UID_RButton->setChecked(true);
    form.FindData_Edit->setText(QStringLiteral("06"));
    form.Found_StringGridClick(0);
    EXPECT_EQ(list.SelectedUid(), 10000001);
    form.FindData_Edit->setText(QStringLiteral("1000000"));
    // "1000000" matches all six, Ефим being sixth at row 5. Clearing the text empties the grid.
    EXPECT_EQ(grid->item(5, 3)->text(), QStringLiteral("  10000006"));
    form.FindData_Edit->clear();
    EXPECT_EQ(grid->item(0, 0), nullptr);
}

// The pointer resting on a row: after the delay, the information pop-up of
// a contact row, when the setting or Ctrl wants one and no key was pressed
// in the last 4 seconds.
TEST_F(tViewTest, Resting900MsOnAContactShowsItsPopupAbout)
{
    QPoint cursor;
    // The pointer position is injected, so the pop-up's check that the pointer still rests can be
    // steered.
    view->cursorPos = [&] { return cursor; };
    view->SetPopupAboutSettings(&settings);
    // The settings give the delay of 900 ms.
    EXPECT_EQ(view->AboutUserTimer().interval(), 900);
    const struct {
        const char* name;
        bool setting;
        bool ctrl;
        int row;            // 1 Анна, 2 Борис, 0 a group
        qint64 keyAgoSecs;  // -1: no key pressed
        bool pointerMovedOn;
        bool shown;
    } cases[] = {
        {"setting on", true, false, 1, -1, false, true},
        {"another contact", true, false, 2, -1, false, true},
        {"setting off", false, false, 1, -1, false, false},
        {"setting off, Ctrl held", false, true, 1, -1, false, true},
        {"a group row", true, false, 0, -1, false, false},
        {"a key 3 seconds ago", true, false, 1, 3, false, false},
        {"a key 5 seconds ago", true, false, 1, 5, false, true},
        {"the pointer went on meanwhile", true, false, 1, -1, true, false},
    };
    for (const auto& c : cases) {
        // Ten seconds pass before each case. A key noted in an earlier case then lies outside the
        // 4 s window. The leave event resets any pending delay or pop-up.
        clock.Advance(10);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view.get(), &leave);
        settings.ShowPopupAbout = c.setting;
        // With 3 s since the key the pop-up is held back; with 5 s it shows.
        if (c.keyAgoSecs >= 0) {
            view->NoteUserAction();
            clock.Advance(c.keyAgoSecs);
        }
        cursor = view->viewport()->mapToGlobal(RowCentre(c.row));
        view->PointerMoved(RowCentre(c.row), cursor, c.ctrl);
        // The pointer moves 3 px after the delay starts. When the timer fires it no longer rests
        // there, so nothing shows.
        if (c.pointerMovedOn) cursor += QPoint(3, 0);
        // The delay runs only where a pop-up may follow.
        if (!view->AboutUserTimer().isActive()) {
            EXPECT_FALSE(c.shown) << c.name;
            continue;
        }
        // The timer's handler is called directly, so no test waits the real 900 ms.
        view->AboutUserTimerTimer();
        const bool shown = view->PopupAbout() && view->PopupAbout()->isVisible();
        EXPECT_EQ(shown, c.shown) << c.name;
        if (shown) {
            // Row 1 is ContactTable[0] and row 2 is ContactTable[1], hence `row - 1`.
            const QString name = FromCp1251(table.ContactTable[size_t(c.row - 1)].Name);
            EXPECT_TRUE(view->PopupAbout()->Text().contains(name)) << c.name;
            EXPECT_TRUE(view->PopupAbout()->Text().contains(QString::number(UidAt(c.row)))) << c.name;
            // Below the pointer, never under it.
            EXPECT_FALSE(view->PopupAbout()->geometry().contains(cursor)) << c.name;
        }
    }
}

TEST_F(tViewTest, PopupAboutClosesOnClickWheelKeyLeaveAndAPointerThatMoves)
{
    QPoint cursor;
    view->cursorPos = [&] { return cursor; };
    const QPoint at = RowCentre(2);
    const auto show = [&] {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view.get(), &leave);
        cursor = view->viewport()->mapToGlobal(at);
        view->PointerMoved(at, cursor, false);
        view->AboutUserTimerTimer();
        return view->PopupAbout() && view->PopupAbout()->isVisible();
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } closers[] = {
        {"a click in the list", [&] { Click(Qt::LeftButton, at); }},
        {"a wheel turn",
         [&] {
             // One wheel notch downward (angle delta -120).
             QWheelEvent wheel(QPointF(at), QPointF(cursor), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(view->viewport(), &wheel);
         }},
        {"a key", [&] { QTest::keyClick(view.get(), Qt::Key_Down); }},
        {"the pointer leaving the list",
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(view.get(), &leave);
         }},
        {"the pointer leaving its place", [&] { cursor += QPoint(0, 1); }},
        {"a row's menu opening",
         [&] {
             // OpenRowMenu blocks in the menu's loop. The menu is closed at once from inside.
             OnNextModal([](QWidget* menu) { menu->close(); });
             view->OpenRowMenu(2, at);
         }},
    };
    // Each closer starts from a shown pop-up. Some close asynchronously, hence WaitFor. Ten
    // seconds then pass, so the key sent by one closer cannot hold back the next pop-up.
    for (const auto& c : closers) {
        ASSERT_TRUE(show()) << c.name;
        c.act();
        EXPECT_TRUE(WaitFor([&] { return !view->PopupAbout()->isVisible(); }, 1000)) << c.name;
        clock.Advance(10);
    }
}

TEST(ContactListPlaces, MenusRenameWindowsAndTheMainWindowStayOnTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    const QSize menu(180, 200);
    // A menu goes 20 px below the point. At y 900 that would pass the bottom at 1024, so it moves
    // up to 720. At x 1200 it would pass the right edge, so it shifts left to 1020.
    EXPECT_EQ(PopupPlace({100, 100}, menu, 20, screen), QPoint(100, 120));
    EXPECT_EQ(PopupPlace({100, 900}, menu, 20, screen), QPoint(100, 720));
    EXPECT_EQ(PopupPlace({1200, 100}, menu, 20, screen), QPoint(1020, 120));

    const QSize form(360, 120);
    // The form is centred on the window's width: 400 + 100 − 180 = 320, at the given y 300. It is
    // kept 7 px inside the screen: −100 becomes 7, and 1020 becomes 1280 − 360 − 7.
    EXPECT_EQ(tRenameForm::Place(QRect(400, 100, 200, 500), form, 300, screen), QPoint(320, 300));
    EXPECT_EQ(tRenameForm::Place(QRect(-20, 100, 200, 500), form, 300, screen), QPoint(7, 300));
    EXPECT_EQ(tRenameForm::Place(QRect(1100, 100, 200, 500), form, 300, screen), QPoint(1280 - 360 - 7, 300));

    // Top 100 plus height 924 reaches exactly 1024, the screen's bottom, and is allowed. One more
    // pixel is refused.
    EXPECT_TRUE(tContactListView::MainWindowHeightAllowed(100, 924, screen));
    EXPECT_FALSE(tContactListView::MainWindowHeightAllowed(100, 925, screen));
}

// KESTRAVA_LIST_SCREENSHOT=<file.png> saves the list as drawn, with a few groups,
// states and pictures, the second contact selected.
TEST_F(tViewTest, Screenshot)
{
    const QString path = qEnvironmentVariable("KESTRAVA_LIST_SCREENSHOT");
    // Skipped unless the variable names a file, so an ordinary run writes nothing.
    if (path.isEmpty()) GTEST_SKIP() << "KESTRAVA_LIST_SCREENSHOT names no file";
    list.SelectRow(2);
    QApplication::processEvents();
    ASSERT_TRUE(view->grab().save(path)) << path.toStdString();
}

}  // namespace
