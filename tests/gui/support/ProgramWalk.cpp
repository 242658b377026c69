/*
 * Drives the real program through its windows for GUI tests. SetUp registers a user in a temporary
 * data folder whose settings scan no addresses, and StartProgram builds and starts the program
 * with a quiet tray and a recording link opener; every other helper dereferences program, so
 * StartProgram must run first. Each Walk method opens windows one Step at a time. Step runs an
 * action while a 5 ms timer looks at, then closes, any pop-up or modal widget that runs its own
 * event loop, and records the visible top-level windows in seen. WalkRest uses seen to show only
 * the windows no step showed. Dispatch and Arrive feed protocol lines straight into the session's
 * dispatcher, as if they came from the network.
 */
#include "gui/support/ProgramWalk.h"

#include "app/Frontend.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "contacts/ContactListView.h"
#include "contacts/FindContactsForm.h"
#include "contacts/PopupAboutUserForm.h"
#include "files/ReceivingFileForm.h"
#include "files/SendingFileForm.h"
#include "messaging/ChatForm.h"
#include "messaging/ConversationView.h"
#include "messaging/ServiceMessages.h"
#include "session/Accounts.h"
#include "session/ContactWindows.h"
#include "session/Session.h"
#include "session/UnlockForm.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "ui/MainContactList.h"
#include "ui/MainForm.h"
#include "ui/TrayNoticeForm.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace kestrava::test {

// Joins the top-level window's class name, a slash, the widget's class name and its object name in
// double quotes, so a failure message names both the window and the widget.
QString Describe(const QWidget* widget)
{
    const QWidget* window = widget->window();
    return QString::fromLatin1(window->metaObject()->className()) + u'/' +
           QString::fromLatin1(widget->metaObject()->className()) + u'"' + widget->objectName() + u'"';
}

void tProgramWalk::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // A result of 0 means no port was found, and the next assertion stops the set-up.
    port = FreeLoopbackPort(3);
    ASSERT_NE(port, 0);
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    // Points the runtime folder at a private folder inside the temporary directory; TearDown
    // unsets the variable again.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    auto accounts = tAccounts::Open(folders, random);
    ASSERT_TRUE(accounts);
    const tAccountResult result = accounts->Register(
        {.nickName = ownNick, .password = kPassword, .confirmation = kPassword, .groupName = ownGroup, .isMale = false},
        true);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    ownUid = result.user.uid;
    QFile settings(folders.UserFile(result.user.uid, tUserFileKind::Settings));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Written before StartProgram reads the settings. Automatic scanning is off, and the start
    // address lies above the finish address, so the scan range is empty.
    settings.write("[Net]\r\nAutoScan=0\r\nStartIP=0.0.0.1\r\nFinishIP=0.0.0.0\r\n");
}

void tProgramWalk::TearDown()
{
    // Exit runs while the program still exists; reset then destroys it whether or not it was
    // started.
    if (program) program->Exit();
    program.reset();
    qunsetenv("XDG_RUNTIME_DIR");
}

void tProgramWalk::StartProgram()
{
    program = std::make_unique<tProgram>(
        tProgramOptions{.programFolder = QFileInfo(QStringLiteral(KESTRAVA_THEMES_DIR)).path(),
                        .dataFolder = folders.DataFolder(),
                        .address = "127.0.0.3",
                        .port = port});
    // The tray is owned by the program after the move; the raw pointer is valid only as long as
    // program is.
    auto fake = std::make_unique<tQuietTray>();
    tray = fake.get();
    program->SetTray(std::move(fake));
    program->SetLinkOpener(std::make_unique<tRecordingOpener>());
    int exitCode = -1;
    ASSERT_TRUE(program->Create(exitCode));
    // Start runs inside a Step, so any modal window it opens is looked at and closed instead of
    // blocking the fixture.
    Step(QStringLiteral("start"), [&] { program->Start(); });
    ASSERT_NE(program->Session(), nullptr);
}

// A step may open a modal window or a pop-up in a loop of its own: it is
// looked at from inside that loop, then closed.
void tProgramWalk::Step(const QString& name, const std::function<void()>& open)
{
    // A modal window's or pop-up's exec runs its own event loop, and this timer still fires inside
    // that loop; that is how Look reaches a window the open call has not returned from yet.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* open = QApplication::activePopupWidget();
        if (!open) open = QApplication::activeModalWidget();
        // Nothing has opened yet, so wait for the next tick.
        if (!open) return;
        Look(name + QStringLiteral(" (in its loop)"));
        // A dialog is rejected so its exec returns; any other widget is closed, which also ends a
        // pop-up's loop.
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->reject();
        else
            open->close();
    });
    poll.start();
    open();
    // Stopped before the final Look, so no tick closes what the step left open on purpose.
    poll.stop();
    // Lets pending events, such as shows and closes, be handled before the last look.
    QApplication::processEvents();
    Look(name);
    // Only visible windows count; WalkRest later skips everything recorded here.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) seen.insert(window);
}

void tProgramWalk::Dispatch(const QByteArray& command)
{
    // Static, so the numbers keep rising across every fixture in the process and each line gets an
    // id no earlier line had. The line reads "own uid:id:command" and appears to come from
    // 127.0.0.9.
    static int id = 20000000;
    program->Session()->Dispatcher().DispatchNetMessage(
        QByteArray::number(program->Session()->OwnUid()) + ':' + QByteArray::number(++id) + ':' + command, "127.0.0.9");
}

namespace {
// Base64 output contains no colon, so names and phrases cannot split the colon-separated fields of
// a line.
QByteArray Text(const QString& text)
{
    return EncodeBase64(ToCp1251(text));
}
}  // namespace

void tProgramWalk::Arrive(const tWalkContact& w)
{
    // A counter of its own, starting in a range apart from Dispatch's.
    static int id = 30000000;
    tSession& session = *program->Session();
    // A Welcome line from the contact's own address; the program adds the contact from it, so the
    // lookup below can find it.
    session.Dispatcher().DispatchNetMessage("0:" + QByteArray::number(++id) + ':' + QByteArray::number(w.uid) +
                                                ":Welcome:" + Text(w.name) + ':' + Text(w.group) +
                                                ":pc9:OFFICE:1:0:Online:0:" + Text(w.phrase) + ':',
                                            w.address);
    const int index = session.Contacts().FindContactByUid(w.uid);
    // Without the contact there is no row to fill in; the assertion ends Arrive at this point.
    ASSERT_GE(index, 0);
    tContact& c = session.Contacts().ContactTable[size_t(index)];
    // The fields a Welcome line does not carry are written straight into the contact table.
    c.Nick = ToCp1251(w.nick);
    c.Phone = ToCp1251(w.phone);
    c.Appointment = ToCp1251(w.appointment);
    c.Phrase2 = ToCp1251(w.phrase2);
    c.CompName = ToCp1251(w.compName);
    // An empty netGroup keeps whatever the Welcome line set.
    if (!w.netGroup.isEmpty()) c.NetGroup = ToCp1251(w.netGroup);
    // File names: where the contact's files go, the sounds of its arrival.
    c.AltFolder4Files = ToCp1251(w.altFolder);
    c.AltSoundIn = ToCp1251(w.altSound);
    // Each date is set only when valid; an unset one keeps the table's value.
    if (w.birthday.isValid()) c.Birthday = ToDateTime(w.birthday);
    if (w.onlineSince.isValid()) c.OnlineSince = ToDateTime(w.onlineSince);
    if (w.lastSeen.isValid()) c.LastSeen = ToDateTime(w.lastSeen);
    c.IdleMinutes = w.idleMinutes;
}

// Finds the contact's index, then its position in ListRows, which is the model row. For example,
// contact index 5 stored at position 2 of ListRows gives the centre of model row 2. On failure it
// returns a null point, which callers check.
QPoint tProgramWalk::RowPoint(int32_t uid)
{
    tContactListView& view = program->Contacts().View();
    tSession& session = *program->Session();
    const int contact = session.Contacts().FindContactByUid(uid);
    const auto& rows = session.Contacts().ListRows;
    const auto row = std::find(rows.begin(), rows.end(), contact);
    if (row == rows.end()) {
        ADD_FAILURE() << "no row for " << uid << " of " << rows.size();
        return {};
    }
    const QRect rect = view.visualRect(view.model()->index(int(row - rows.begin()), 0));
    // The fault is reported but the centre is still returned, so the caller's isNull check does
    // not catch this case.
    if (!rect.isValid())
        ADD_FAILURE() << "row " << (row - rows.begin()) << " of " << view.model()->rowCount() << " not shown";
    return rect.center();
}

void tProgramWalk::WalkContact(const tWalkContact& w)
{
    tSession& session = *program->Session();
    const QString who = QStringLiteral("contact ") + QString::number(w.uid);
    const int32_t uid = w.uid;
    tContactListView& view = program->Contacts().View();
    // The pop-up over the list.
    const QPoint point = RowPoint(uid);
    ASSERT_FALSE(point.isNull());
    // The view asks this function where the pointer is, so it sees the pointer resting on the row
    // no matter where the real cursor is.
    view.cursorPos = [&view, point] { return view.viewport()->mapToGlobal(point); };
    Step(who + QStringLiteral(": the pop-up"), [&] {
        view.PointerMoved(point, view.viewport()->mapToGlobal(point), true);
        // The pop-up's timer slot is called directly, so no time has to pass.
        view.AboutUserTimerTimer();
        ASSERT_NE(view.PopupAbout(), nullptr);
        EXPECT_TRUE(view.PopupAbout()->isVisible());
    });
    // Closed outside the Step, so the next step starts without the pop-up.
    view.ClosePopupAbout();
    // The typing notice, while the window is not on the screen.
    Step(who + QStringLiteral(": the typing notice"), [&] { Dispatch(QByteArray::number(uid) + ":Typing"); });
    // The typing notice is shown through the tray notice and closed here, before the messages
    // arrive.
    program->TrayNotice().CloseNotice();
    // A message, and its menus; then every button of the window.
    Step(who + QStringLiteral(": a message"), [&] {
        // The messages arrive before the window opens, so the window opens with them already in
        // it.
        for (const QString& text : w.messages) Dispatch(QByteArray::number(uid) + ":TextMessage:" + Text(text));
        session.MessageWindows().OpenMessageWindow(uid, true);
    });
    // A file offered by the contact, named by it.
    Step(who + QStringLiteral(": a file offer"), [&] {
        // A colon would end the name field of the line, so each one becomes an underscore; an
        // empty contact name falls back to a fixed file name.
        QByteArray name = ToCp1251(w.name.isEmpty() ? QStringLiteral("отчёт") : w.name);
        name.replace(':', '_');
        Dispatch(QByteArray::number(uid) + ":GetFilesByNet:1:" + name + ":123456789");
        TReceivingFileForm* form = program->ContactWindows()->ReceivingForm();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
    });
    // The receiving window is closed so the file offer does not stay open during later steps.
    if (TReceivingFileForm* form = program->ContactWindows()->ReceivingForm()) form->close();
    // The send-file button and menu item offer this file, without the file dialog.
    program->ContactWindows()->SetFileChooser([&session](QWidget*) {
        const QString path = session.Folders().DataFolder() + QStringLiteral("/отчёт");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write("1234");
        return QStringList{path};
    });
    auto& chat = dynamic_cast<TChatForm&>(session.MessageWindows().Window(uid)->View());
    // Emitting the signal opens the conversation's context menu at (5, 5) without a real click.
    Step(who + QStringLiteral(": the conversation's menu"),
         [&] { emit chat.View().customContextMenuRequested(QPoint(5, 5)); });
    for (QToolButton* button : chat.findChildren<QToolButton*>()) {
        // Emptying the conversation would leave nothing to look at.
        if (button->objectName() == QStringLiteral("zButtonClearDialog") || !button->isEnabled()) continue;
        Step(who + QStringLiteral(": the window's button ") + button->objectName(), [&] { button->click(); });
    }
    // A send-file button may have left the sending window open.
    if (TSendingFileForm* form = program->ContactWindows()->SendingForm()) form->close();
    // The list's menus, and every item of them but the deletion.
    const QPoint at = view.viewport()->mapToGlobal(point);
    // The row under the point, taken from the same point RowPoint gave.
    const int row = view.indexAt(point).row();
    Step(who + QStringLiteral(": the row's menu"), [&] { view.OpenRowMenu(row, at); });
    // All but the deletion (7).
    for (const int item : {0, 1, 2, 3, 4, 5, 6, 8})
        Step(who + QStringLiteral(": menu item %1").arg(item), [&] { view.RunContactMenuItem(uid, item, point); });
    // Only the group's index is kept; its name is read from the table again inside each step.
    const int group = session.Contacts().GroupOf(session.Contacts().FindContactByUid(uid));
    // Closing every group goes first: the last item opens them again.
    for (const int item : {1, 2, 3, 0})
        Step(who + QStringLiteral(": group menu item %1").arg(item),
             [&] { view.RunGroupMenuItem(session.Contacts().GroupTable[size_t(group)].GroupName, item, point); });
}

// Runs every main action from 0 through StatusPopup, casting each int to the enum, so a new action
// placed in that range is reached too.
void tProgramWalk::WalkShell(const QString& serviceText, const QString& searchText)
{
    tSession& session = *program->Session();
    // The main window's buttons, the tray menu, the set-up items.
    for (int action = 0; action <= int(tMainAction::StatusPopup); ++action)
        Step(QStringLiteral("main action %1").arg(action),
             [&] { program->MainForm().Actions().Run(tMainAction(action)); });
    // The search finds the contacts by their texts.
    TFindContactsForm& find = program->Contacts().View().FindContactsForm();
    for (QRadioButton* field : {find.NickName_RButton, find.Appointment_RButton, find.Phone_RButton})
        Step(QStringLiteral("the search by ") + field->text(), [&] {
            field->setChecked(true);
            find.FindData_Edit->setText(searchText);
            // The change handler is called directly so the search runs within this step.
            find.FindData_EditChange();
            find.show();
        });
    // The same screen point the quiet tray reports for its clicks.
    Step(QStringLiteral("the tray menu"), [&] { program->ShowTrayMenu(QPoint(700, 550)); });
    for (int item = 0; item < 2; ++item)
        Step(QStringLiteral("set-up item %1").arg(item), [&] { program->RunSetupItem(item); });
    // What the engine tells the user.
    Step(QStringLiteral("a service message"), [&] { session.Frontend().PostServiceMessage(serviceText, true); });
    Step(QStringLiteral("an anecdote"), [&] {
        // With no contacts the anecdote comes from uid 0.
        const int first = session.Contacts().ContactTable.empty() ? 0 : session.Contacts().ContactTable[0].UID;
        emit session.Service().anecdoteArrived(first, serviceText, true);
    });
    Step(QStringLiteral("a message dialog"),
         [&] { session.Frontend().MessageDialog(serviceText, tDialogKind::Warning, mbOK); });
    // Locked, the unlock window.
    Step(QStringLiteral("the unlock window"), [&] {
        // Locking, then a left click on the tray, brings up the unlock window in this step.
        program->LockProgram();
        tray->Click(tTrayButton::Left);
    });
    // The unlock window is found among the top-level windows and fed the registered password, so
    // the walk ends unlocked.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* unlock = qobject_cast<TUnlockForm*>(window)) {
            unlock->EditPassword->setText(kPassword);
            unlock->EditPasswordReturnPressed();
        }
    EXPECT_FALSE(session.Presence().Locked());
}

// Registers a second account first, so the start-up window lists two users.
void tProgramWalk::WalkStartup(const QString& nick, const QString& group)
{
    auto accounts = tAccounts::Open(folders, random);
    ASSERT_TRUE(accounts);
    ASSERT_TRUE(accounts->Register({.nickName = nick, .groupName = group, .isMale = true}, true).ok);
    Step(QStringLiteral("the start-up window"), [&] { program->ChangeUser(); });
}

// Shows only windows whose class is in the program's namespace and that no earlier step saw.
void tProgramWalk::WalkRest()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString name = QString::fromLatin1(window->metaObject()->className());
        if (!name.startsWith(QStringLiteral("kestrava::")) || seen.contains(window)) continue;
        // The QPointer becomes null if the window is deleted during the step, so hide is called
        // only on a window that still exists.
        QPointer<QWidget> shown(window);
        Step(QStringLiteral("shown as it stands: ") + name, [&] { window->show(); });
        if (shown) shown->hide();
    }
}

}  // namespace kestrava::test
