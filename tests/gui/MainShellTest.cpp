// The main window, the tray, its menu and the status pop-up, offscreen and
// with a tray of the test's own.
#include "app/Language.h"
#include "base/Base64.h"
#include "base/SystemRandom.h"
#include "contacts/AboutUserForm.h"
#include "contacts/ContactListView.h"
#include "messaging/ChatForm.h"
#include "messaging/ConversationView.h"
#include "messaging/HistoryForm.h"
#include "session/Accounts.h"
#include "session/ChangePasswordForm.h"
#include "session/ContactWindows.h"
#include "session/Program.h"
#include "session/Session.h"
#include "session/UnlockForm.h"
#include "support/Wait.h"
#include "ui/GuiFrontend.h"
#include "ui/MainContactList.h"
#include "ui/MainForm.h"
#include "ui/MainPopupForm.h"
#include "ui/MiniPopupForm.h"
#include "ui/StatusIcons.h"
#include "ui/StatusImages.h"
#include "ui/ThemeLibrary.h"
#include "ui/TrayPort.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace kestrava {
namespace {

// A tray that records what it was asked to show.
class tFakeTray : public tTrayPort {
public:
    // Whether the tray reports itself as usable; tests set it before Start, or change it together
    // with emitting availabilityChanged.
    bool available = true;
    bool shown = false;
    // Counts every Show call, repeats included, so a test can prove that an unchanged picture and
    // tip were not sent a second time.
    int shows = 0;
    QIcon icon;
    QString tip;

    bool Available() const override { return available; }
    void Show(const QIcon& i, const QString& t) override
    {
        shown = true;
        ++shows;
        icon = i;
        tip = t;
    }
    // Remove only clears the flag; icon and tip keep their last values, so a test can still read
    // the goodbye tip after Exit.
    void Remove() override { shown = false; }
    bool Shown() const override { return shown; }

    // Compares the current icon with a status picture, both at 16 by 16 pixels, so a test names
    // the expected state by its index and holds no icons of its own.
    bool Shows(int index) const
    {
        return icon.pixmap(16, 16).toImage() == StatusPixmap(index).scaled(16, 16).toImage();
    }
    // Emits the port's released signal the way a real click would, always at the same screen
    // point.
    void Click(tTrayButton button) { emit released(button, QPoint(700, 550)); }
};

// Runs `act` on the pop-up that the next step opens, from inside its loop.
template <class T>
void OnPopup(std::function<void(T&)> act)
{
    // A zero-delay timer fires only once an event loop runs, which is inside the modal loop of the
    // pop-up that the following call opens. It then takes the first visible top-level of type T;
    // when there is none, the test records a failure and act never runs.
    QTimer::singleShot(0, [act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<T*>(widget); popup && popup->isVisible()) return act(*popup);
        ADD_FAILURE() << "no pop-up open";
    });
}

// Each test gets a fresh temporary data folder holding one registered account with a known
// password, and builds the program itself through Start, choosing whether a tray is available.
class MainShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A port of zero means no free loopback port was found, and the test stops there.
        port = test::FreeLoopbackPort(3);
        ASSERT_NE(port, 0);
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        // The runtime folder points inside the temporary folder, so each test gets a fresh, empty
        // one; TearDown unsets the variable again.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
        auto accounts = tAccounts::Open(folders, random);
        ASSERT_TRUE(accounts);
        // The same password later unlocks the program in the tests below; Register receives it as
        // both password and confirmation.
        const QString password = QStringLiteral("секрет");
        const tAccountResult result = accounts->Register({.nickName = QStringLiteral("Анна"),
                                                          .password = password,
                                                          .confirmation = password,
                                                          .groupName = QStringLiteral("Склад"),
                                                          .isMale = false},
                                                         true);
        ASSERT_TRUE(result.ok);
        // uid names the settings file that WriteSettings writes, so it must be set before that
        // call.
        uid = result.user.uid;
        WriteSettings("");
    }
    void TearDown() override
    {
        // Exit runs before the program is destroyed; a test that already exited and reset it
        // leaves program null, and this step is skipped.
        if (program) program->Exit();
        program.reset();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void WriteSettings(const QByteArray& more)
    {
        // Opening with WriteOnly truncates, so each call replaces the whole settings file instead
        // of adding to it.
        QFile file(folders.UserFile(uid, tUserFileKind::Settings));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // more is appended after the Net section, so callers pass whole extra sections, such as a
        // Statuses section.
        file.write("[Net]\r\nAutoScan=0\r\nStartIP=0.0.0.1\r\nFinishIP=0.0.0.0\r\n" + more);
    }

    void Start(bool trayAvailable)
    {
        // The program folder is the folder that holds the themes folder; the sound test relies on
        // shipped files being found relative to it.
        program = std::make_unique<tProgram>(
            tProgramOptions{.programFolder = QFileInfo(QStringLiteral(KESTRAVA_THEMES_DIR)).path(),
                            .dataFolder = folders.DataFolder(),
                            .address = "127.0.0.3",
                            .port = port,
                            .unattended = true});
        // The fake is handed over before Create and Start. Ownership moves to the program, and
        // tray stays a plain pointer that is valid only while program lives.
        auto fake = std::make_unique<tFakeTray>();
        fake->available = trayAvailable;
        tray = fake.get();
        program->SetTray(std::move(fake));
        int exitCode = -1;
        // Only the returned flag is checked; exitCode is never read.
        ASSERT_TRUE(program->Create(exitCode));
        program->Start();
        // Every test reaches the session through program, so a null session stops the test here.
        ASSERT_NE(program->Session(), nullptr);
    }

    TMainForm& Main() { return program->MainForm(); }
    tSettings& Settings() { return program->Session()->Settings(); }

    // Returns the first top-level widget of type T, shown or hidden, or null when none exists;
    // callers check isVisible themselves.
    template <class T>
    static T* Window()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<T*>(widget)) return window;
        return nullptr;
    }

    QTemporaryDir dir;
    tFolders folders{QStringLiteral("/program"), dir.filePath(QStringLiteral("data"))};
    tSystemRandom random;
    uint16_t port = 0;
    int32_t uid = 0;
    std::unique_ptr<tProgram> program;
    // Owned by program; see Start.
    tFakeTray* tray = nullptr;
};

TEST_F(MainShell, WithATrayCloseEscAndTheHideButtonOnlyHideAndRecordIt)
{
    // With a tray the main window starts in tray mode: frameless and visible, with the icon
    // showing the on-line picture.
    Start(true);
    EXPECT_TRUE(tray->shown);
    EXPECT_TRUE(tray->Shows(IconList::Online));
    EXPECT_TRUE(tray->tip.startsWith(QStringLiteral(" Kestrava (")));
    EXPECT_TRUE(Main().TrayMode());
    EXPECT_TRUE(Main().windowFlags() & Qt::FramelessWindowHint);
    ASSERT_TRUE(Main().isVisible());

    // Three ways of hiding run in turn. Each must leave the session alive and clear the Visible
    // setting, and a left click must restore both before the next way is tried.
    const std::function<void()> hides[] = {
        [&] { Main().close(); },
        [&] { QTest::keyClick(&Main(), Qt::Key_Escape); },
        [&] { Main().ButtonHide->click(); },
    };
    for (const auto& hide : hides) {
        hide();
        EXPECT_FALSE(Main().isVisible());
        EXPECT_FALSE(Settings().Visible);
        EXPECT_NE(program->Session(), nullptr);
        // A left click on the icon brings it back.
        tray->Click(tTrayButton::Left);
        EXPECT_TRUE(Main().isVisible());
        EXPECT_TRUE(Settings().Visible);
    }
    // A left click while the window is shown hides it, so the icon toggles the window both ways.
    tray->Click(tTrayButton::Left);
    EXPECT_FALSE(Main().isVisible());

    // A dialog closed while the main window is hidden leaves the program running.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    {
        // A modal dialog, run here and rejected by a zero timer, is the last visible window to
        // close; with quitOnLastWindowClosed off this must not end the program.
        QDialog dialog;
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        dialog.exec();
    }
    // Lets any queued quit handling run before the checks below.
    QApplication::processEvents();
    EXPECT_FALSE(program->QuitRequested());
    EXPECT_NE(program->Session(), nullptr);
}

TEST_F(MainShell, WithoutATrayHidingMinimisesAndLockingAsksAtOnce)
{
    Start(false);
    EXPECT_FALSE(program->TrayIconShown());
    EXPECT_FALSE(Main().TrayMode());
    EXPECT_FALSE(Main().windowFlags() & Qt::FramelessWindowHint);
    // Without a tray, Escape cannot hide the window into an icon, so it minimises it; either of
    // the two minimised checks is accepted.
    QTest::keyClick(&Main(), Qt::Key_Escape);
    EXPECT_TRUE(Main().isMinimized() || Main().windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(Settings().Visible);

    // Without a tray there is no icon to click, so the unlock window must appear as soon as the
    // program locks.
    Main().ButtonLock->click();
    EXPECT_TRUE(program->Session()->Presence().Locked());
    EXPECT_TRUE(Main().Locked());
    TUnlockForm* unlock = Window<TUnlockForm>();
    ASSERT_NE(unlock, nullptr);
    EXPECT_TRUE(unlock->isVisible());
    // Locked: nothing but unlocking clicks.
    EXPECT_FALSE(Main().ButtonStatusOnline->isEnabled());
    EXPECT_TRUE(Main().ButtonUnlock->isEnabled());
    unlock->EditPassword->setText(QStringLiteral("секрет"));
    // The handler is called directly instead of sending a Return key to the field.
    unlock->EditPasswordReturnPressed();
    EXPECT_FALSE(Main().Locked());
    EXPECT_TRUE(Main().ButtonStatusOnline->isEnabled());

    // A tray that appears later takes the program in.
    tray->available = true;
    // available is set before the signal, so Available() agrees with what the signal reports.
    emit tray->availabilityChanged(true);
    EXPECT_TRUE(program->TrayIconShown());
    EXPECT_TRUE(tray->shown);
    EXPECT_TRUE(Main().TrayMode());
}

TEST_F(MainShell, TrayClicks)
{
    Start(true);
    ASSERT_TRUE(Main().isVisible());
    // Right: the menu; a click meanwhile does nothing more.
    bool sawMenu = false;
    // This runs inside the menu's loop: a left click there must leave the main window as it is,
    // and Escape then closes the menu so that Click can return.
    OnPopup<TMainPopupForm>([&](TMainPopupForm& menu) {
        sawMenu = true;
        tray->Click(tTrayButton::Left);
        EXPECT_TRUE(Main().isVisible());
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    // The check right after this call needs Click to block until the menu has closed.
    tray->Click(tTrayButton::Right);
    EXPECT_TRUE(sawMenu);

    // Locked: both buttons ask for the password.
    program->LockProgram();
    // Any unlock window left from the previous button is hidden first, so its visibility after the
    // click comes from that click alone.
    for (const tTrayButton button : {tTrayButton::Left, tTrayButton::Right}) {
        TUnlockForm* unlock = Window<TUnlockForm>();
        if (unlock) unlock->hide();
        tray->Click(button);
        unlock = Window<TUnlockForm>();
        ASSERT_NE(unlock, nullptr);
        EXPECT_TRUE(unlock->isVisible());
    }
}

TEST_F(MainShell, WaitingMessagesFlashTheTrayAndALeftClickOpensTheirWindow)
{
    Start(true);
    tSession& session = *program->Session();
    constexpr int32_t kBoris = 20000002;
    // The name holds '&' and '<', so the tip checks below see how both are quoted.
    session.Contacts().PlaceContact(kBoris, "Bo&ris<", "Office", "127.0.0.9", true, "General");
    tWindow4Contact* window = session.MessageWindows().WindowFor(kBoris);
    ASSERT_NE(window, nullptr);
    // Marking the window unread and starting its flash must start the main window's flash timer.
    window->SetUnread(true);
    window->StartFlashing();
    ASSERT_TRUE(Main().TimerFlashIcon->isActive());

    // Ticks are driven by hand instead of waiting. The first shows the blank picture and the
    // contact's name, with '&' doubled and the trailing '<' turned into U+2039; the next shows the
    // waiting-message picture.
    program->TimerFlashIconTimer();
    EXPECT_TRUE(tray->Shows(IconList::Blank));
    EXPECT_EQ(tray->tip, QStringLiteral("Bo&&ris") + QChar(0x2039));
    program->TimerFlashIconTimer();
    EXPECT_TRUE(tray->Shows(IconList::MessageWaiting));
    // While a message waits, a left click opens that contact's chat window instead of toggling the
    // main window.
    tray->Click(tTrayButton::Left);
    auto& form = dynamic_cast<TChatForm&>(window->View());
    EXPECT_TRUE(form.isVisible());
    // Once the message is seen, the next tick stops the timer and returns the icon to the current
    // status.
    window->Seen();
    program->TimerFlashIconTimer();
    EXPECT_FALSE(Main().TimerFlashIcon->isActive());
    EXPECT_TRUE(tray->Shows(IconList::Online));
    // The same picture and tip again are not sent to the desktop again.
    const int shows = tray->shows;
    // Online is already the status on show, so choosing it again is the case checked against the
    // Show count.
    session.Presence().ChooseStatus(tStatusesOnline::Online);
    EXPECT_EQ(tray->shows, shows);

    // The departure stops the flashing and says goodbye in the tip.
    window->SetUnread(true);
    window->StartFlashing();
    // Exit while flashing must stop the timer and remove the icon, and must leave the offline
    // picture and the goodbye tip as the fake's last values.
    program->Exit();
    EXPECT_FALSE(Main().TimerFlashIcon->isActive());
    EXPECT_FALSE(tray->shown);
    EXPECT_EQ(tray->tip, QStringLiteral("Bye-bye!"));
    EXPECT_TRUE(tray->Shows(IconList::Offline));
}

TEST_F(MainShell, StatusFromTheButtonAndTheTrayMenuAndExitAfterTheMenuCloses)
{
    Start(true);
    // The pop-up offers the five states with the last one pre-selected.
    OnPopup<TMiniPopupForm>([](TMiniPopupForm& popup) {
        // The pop-up is five rows plus 6 pixels tall; choosing row 3 must set Busy, which the
        // checks after the click confirm.
        EXPECT_EQ(popup.Selected(), 4);
        EXPECT_EQ(popup.height(), 5 * TMiniPopupForm::kRowHeight + 6);
        popup.Choose(3);
    });
    Main().ButtonStatusOnline->click();
    EXPECT_EQ(Settings().StatusOnline, tStatusesOnline::Busy);
    EXPECT_TRUE(tray->Shows(int(tStatusesOnline::Busy)));

    OnPopup<TMainPopupForm>(
        [](TMainPopupForm& menu) { menu.Choose(menu.IndexOf(tTrayMenuItem::Status, tStatusesOnline::Away)); });
    program->ShowTrayMenu(QPoint(790, 590));
    EXPECT_EQ(Settings().StatusOnline, tStatusesOnline::Away);
    EXPECT_TRUE(tray->Shows(int(tStatusesOnline::Away)));
    // The status button's caption follows a change made from the tray menu.
    EXPECT_EQ(Main().ButtonStatusOnline->text(), program->Session()->Language().StatusName(tStatusesOnline::Away));

    // Exit chosen in the menu waits for the top-level loop, and runs once.
    QSignalSpy quit(program.get(), &tProgram::quitRequested);
    OnPopup<TMainPopupForm>([](TMainPopupForm& menu) {
        // Opened at the bottom-right corner: up and left of the point.
        EXPECT_LE(menu.geometry().bottom(), 590);
        EXPECT_LE(menu.geometry().right(), 790);
        menu.Choose(menu.IndexOf(tTrayMenuItem::Exit));
    });
    program->ShowTrayMenu(QPoint(790, 590));
    // Right after the menu returns the session still exists; the exit happens later, and WaitFor
    // gives it up to 5000 ms.
    EXPECT_NE(program->Session(), nullptr);
    EXPECT_TRUE(test::WaitFor([&] { return program->QuitRequested(); }, 5000));
    EXPECT_EQ(program->Session(), nullptr);
    // One more pass of events would let a second quitRequested emission show up in the count.
    QApplication::processEvents();
    EXPECT_EQ(quit.count(), 1);
}

// Both ways of locking hide the main window and every other window, and
// show the padlock in the tray; nothing that arrives meanwhile comes onto
// the screen. The tray's unlock window brings the windows back as they
// were, the main window only when it was shown.
TEST_F(MainShell, LockingByTheButtonAndByTheTrayMenu)
{
    Start(true);
    tSession& session = *program->Session();
    constexpr int32_t kBoris = 20000002, kVera = 20000003;
    session.Contacts().PlaceContact(kBoris, "Boris", "Office", "127.0.0.9", true, "General");
    session.Contacts().PlaceContact(kVera, "Vera", "Office", "127.0.0.10", true, "General");
    tContactWindows& contactWindows = *program->ContactWindows();
    // Each case locks once and unlocks from the tray; mainShown is the main window's state before
    // locking, minimized that of Boris's chat window.
    const struct {
        const char* name;
        bool fromTray;
        bool mainShown;
        bool minimized;  // the message window
    } cases[] = {
        {"the button", false, true, false},
        {"the tray menu", true, true, false},
        {"the tray menu, the window hidden", true, false, true},
    };
    // Message ids start above this value and grow by one per message, so no two messages in the
    // test share an id.
    int id = 70000000;
    for (const auto& c : cases) {
        // The chat window is opened again for each case, because the previous case closed it.
        ASSERT_NE(session.MessageWindows().OpenMessageWindow(kBoris, true), nullptr) << c.name;
        auto& chat = dynamic_cast<TChatForm&>(session.MessageWindows().Window(kBoris)->View());
        if (c.minimized) chat.showMinimized();
        ASSERT_TRUE(chat.isVisible()) << c.name;
        // The history viewer is modal: the tray menu does not open over it.
        if (!c.fromTray) contactWindows.ContactHistory(kBoris, nullptr);
        contactWindows.AboutContact(kBoris, nullptr);
        // Both forms are read back through ContactWindows; history can be null in the tray cases,
        // where it was never opened.
        QWidget* history = contactWindows.HistoryForm();
        QWidget* about = contactWindows.AboutForm();
        ASSERT_TRUE(about && about->isVisible()) << c.name;
        ASSERT_EQ(history && history->isVisible(), !c.fromTray) << c.name;
        // Sets the main window's state before locking; the unlock is checked against this state
        // later.
        program->ShowMainWindow(c.mainShown);
        if (c.fromTray) {
            OnPopup<TMainPopupForm>([](TMainPopupForm& menu) { menu.Choose(menu.IndexOf(tTrayMenuItem::Lock)); });
            program->ShowTrayMenu(QPoint(700, 550));
        } else {
            Main().ButtonLock->click();
        }
        EXPECT_TRUE(session.Presence().Locked()) << c.name;
        EXPECT_EQ(Settings().StatusOnline, tStatusesOnline::Locked) << c.name;
        EXPECT_TRUE(tray->Shows(IconList::Locked)) << c.name;
        // Joins the class names of every visible top-level window with spaces, so an empty string
        // means nothing is on the screen.
        const auto shownWindows = [] {
            QStringList shown;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible()) shown << QString::fromLatin1(window->metaObject()->className());
            return shown.join(u' ').toStdString();
        };
        EXPECT_EQ(shownWindows(), "") << c.name;

        // A message from another contact, and one from the hidden window's,
        // while locked: only the tray flashes.
        for (const int32_t from : {kVera, kBoris})
            session.Dispatcher().DispatchNetMessage(QByteArray::number(session.OwnUid()) + ':' +
                                                        QByteArray::number(++id) + ':' + QByteArray::number(from) +
                                                        ":TextMessage:" + EncodeBase64("secret"),
                                                    from == kVera ? "127.0.0.10" : "127.0.0.9");
        // Each is shown once its history record is on disk.
        EXPECT_TRUE(test::WaitFor([&] { return session.History().QueueLength() == 0; })) << c.name;
        // Gives windows a chance to show themselves once the history records are written, so the
        // empty list below means something.
        QApplication::processEvents();
        EXPECT_EQ(shownWindows(), "") << c.name;
        EXPECT_TRUE(Main().TimerFlashIcon->isActive()) << c.name;

        // Every case unlocks through the tray's unlock window, which must not be the kind that
        // stays until it is used.
        tray->Click(tTrayButton::Left);
        TUnlockForm* unlock = Window<TUnlockForm>();
        ASSERT_NE(unlock, nullptr) << c.name;
        ASSERT_TRUE(unlock->isVisible()) << c.name;
        EXPECT_FALSE(unlock->StaysUntilUsed()) << c.name;
        unlock->EditPassword->setText(QStringLiteral("секрет"));
        unlock->EditPasswordReturnPressed();
        EXPECT_FALSE(session.Presence().Locked()) << c.name;
        // Unlocking returns the status to Online, the status the session had before the lock.
        EXPECT_EQ(Settings().StatusOnline, tStatusesOnline::Online) << c.name;
        // Vera's message still waits.
        EXPECT_TRUE(Main().TimerFlashIcon->isActive()) << c.name;
        EXPECT_EQ(Main().isVisible(), c.mainShown) << c.name;
        EXPECT_FALSE(Main().Locked()) << c.name;
        // Back as they were; the window that was never shown waits in the tray.
        EXPECT_TRUE(chat.isVisible()) << c.name;
        EXPECT_EQ(chat.isMinimized(), c.minimized) << c.name;
        EXPECT_TRUE(about->isVisible()) << c.name;
        EXPECT_EQ(history && history->isVisible(), !c.fromTray) << c.name;
        EXPECT_FALSE(session.MessageWindows().Window(kVera)->View().IsShown()) << c.name;
        EXPECT_TRUE(session.MessageWindows().Window(kVera)->Unread()) << c.name;
        EXPECT_TRUE(dynamic_cast<TChatForm&>(session.MessageWindows().Window(kBoris)->View())
                        .View()
                        .document()
                        ->toPlainText()
                        .contains(QStringLiteral("secret")))
            << c.name;
        // Prepares the next case: both chat windows close, unread is cleared so that the next tick
        // stops the flashing and shows Online, and both forms are hidden.
        for (const int32_t uid : {kBoris, kVera}) session.MessageWindows().CloseMessageWindow(uid);
        for (const int32_t uid : {kBoris, kVera}) session.MessageWindows().Window(uid)->SetUnread(false);
        program->TimerFlashIconTimer();
        EXPECT_TRUE(tray->Shows(IconList::Online)) << c.name;
        if (history) history->hide();
        about->hide();
    }
}

// A window that shows itself while locked (here a service message, as the
// engine posts one) stays off the screen, and comes up after the unlock.
TEST_F(MainShell, AWindowOpenedWhileLockedWaitsForTheUnlock)
{
    Start(true);
    program->LockProgram();
    ASSERT_TRUE(program->Session()->Presence().Locked());
    // The service message is posted while the program is locked; the event pass that follows lets
    // it try to show itself.
    program->Session()->Frontend().PostServiceMessage(QStringLiteral("Борис пришёл"), true);
    QApplication::processEvents();
    // Every top-level window must stay hidden, the main window included.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
    tray->Click(tTrayButton::Left);
    TUnlockForm* unlock = Window<TUnlockForm>();
    ASSERT_NE(unlock, nullptr);
    unlock->EditPassword->setText(QStringLiteral("секрет"));
    unlock->EditPasswordReturnPressed();
    // After the unlock, the service message form must be among the visible windows.
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) shown << QString::fromLatin1(window->metaObject()->className());
    EXPECT_TRUE(shown.contains(QStringLiteral("kestrava::TServiceMessageForm"))) << shown.join(u' ').toStdString();
}

// A start in the locked state: what opens at login (a window with unread
// messages, a service message) stays off the screen until the password.
TEST_F(MainShell, ALockedStartKeepsEveryWindowOffTheScreen)
{
    // The locked status written into the settings makes the session start locked.
    WriteSettings("[Statuses]\r\nStatusOnline=Locked\r\n");
    Start(true);
    tSession& session = *program->Session();
    ASSERT_TRUE(session.Presence().Locked());
    constexpr int32_t kBoris = 20000002;
    session.Contacts().PlaceContact(kBoris, "Boris", "Office", "127.0.0.9", true, "General");
    session.MessageWindows().OpenMessageWindow(kBoris, true);
    // Not even for a moment on the screen, before the curtain hides it.
    const QWidget& chat = dynamic_cast<TChatForm&>(session.MessageWindows().Window(kBoris)->View());
    // A native window that was never created counts as not shown; one that exists must not be
    // visible either.
    EXPECT_FALSE(chat.windowHandle() && chat.windowHandle()->isVisible());
    session.Frontend().PostServiceMessage(QStringLiteral("Борис пришёл"), true);
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The main window is left out of this check; only the other windows must stay hidden.
        if (window == &Main()) continue;
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
    }

    tray->Click(tTrayButton::Left);
    TUnlockForm* unlock = Window<TUnlockForm>();
    ASSERT_NE(unlock, nullptr);
    unlock->EditPassword->setText(QStringLiteral("секрет"));
    unlock->EditPasswordReturnPressed();
    EXPECT_TRUE(session.MessageWindows().Window(kBoris)->View().IsShown());
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) shown << QString::fromLatin1(window->metaObject()->className());
    EXPECT_TRUE(shown.contains(QStringLiteral("kestrava::TServiceMessageForm"))) << shown.join(u' ').toStdString();
}

TEST_F(MainShell, AUserWithoutAPasswordCannotLock)
{
    // A second account, registered with no password fields, becomes the user that Start logs in,
    // which the OwnUid check confirms.
    auto accounts = tAccounts::Open(folders, random);
    ASSERT_TRUE(accounts);
    const tAccountResult open = accounts->Register(
        {.nickName = QStringLiteral("Пётр"), .groupName = QStringLiteral("Склад"), .isMale = true}, true);
    ASSERT_TRUE(open.ok);
    uid = open.user.uid;
    WriteSettings("");
    Start(true);
    ASSERT_EQ(program->Session()->OwnUid(), uid);
    // Both ways of locking are tried: the lock button and the tray menu's Lock item.
    const std::function<void()> locks[] = {
        [&] { Main().ButtonLock->click(); },
        [&] {
            OnPopup<TMainPopupForm>([](TMainPopupForm& menu) { menu.Choose(menu.IndexOf(tTrayMenuItem::Lock)); });
            program->ShowTrayMenu(QPoint(700, 550));
        },
    };
    for (const auto& lock : locks) {
        lock();
        EXPECT_FALSE(program->Session()->Presence().Locked());
        EXPECT_FALSE(Main().Locked());
        EXPECT_TRUE(Main().isVisible());
        EXPECT_EQ(Settings().StatusOnline, tStatusesOnline::Online);
        // The unlock window must be either absent or hidden.
        EXPECT_EQ(Window<TUnlockForm>() && Window<TUnlockForm>()->isVisible(), false);
    }
}

// With a tray the unlock window is a passing question; without one it is
// the only way back in and stays when another window is activated.
TEST_F(MainShell, TheUnlockWindowClosesWhenLeftOnlyWithATray)
{
    // Each round builds and tears down its own program, and resets it at the end, so TearDown
    // finds nothing left to exit.
    for (const bool trayAvailable : {true, false}) {
        // The departure of the first round saved the locked state.
        WriteSettings("");
        Start(trayAvailable);
        program->LockProgram();
        // With a tray, the click on the icon is what opens the unlock window here; without one the
        // window must already be open.
        if (trayAvailable) tray->Click(tTrayButton::Left);
        TUnlockForm* unlock = Window<TUnlockForm>();
        ASSERT_NE(unlock, nullptr) << trayAvailable;
        ASSERT_TRUE(unlock->isVisible()) << trayAvailable;
        // Another window is shown and made active, and an ActivationChange event is delivered to
        // the unlock window directly.
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QEvent change(QEvent::ActivationChange);
        QApplication::sendEvent(unlock, &change);
        EXPECT_EQ(unlock->isVisible(), !trayAvailable) << trayAvailable;
        // Whether or not the window closes, the lock itself holds.
        EXPECT_TRUE(program->Session()->Presence().Locked()) << trayAvailable;
        program->Exit();
        program.reset();
    }
}

TEST_F(MainShell, SoundsPlayWhatTheSettingsChooseFromTheProgramFolder)
{
    Start(true);
    auto& frontend = dynamic_cast<tGuiFrontend&>(program->Session()->Frontend());
    QStringList played;
    // The player is replaced by one that only records paths, so each case compares what would have
    // played.
    frontend.SetSoundPlayer([&played](const QString& path) { played << path; });
    // The file only has to exist; four bytes are enough.
    const QString ding = dir.filePath(QStringLiteral("ding.wav"));
    {
        QFile file(ding);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    // This shipped file must exist, because it is the target the relative case is expected to
    // resolve to.
    const QString shipped = program->Session()->Folders().ProgramFolder() + QStringLiteral("Languages/Russian.ini");
    ASSERT_TRUE(QFileInfo::exists(shipped));
    const struct {
        const char* name;
        QString event;
        QString file;
        uint16_t bits;
        bool onlyOnline;
        tStatusesOnline status;
        QString expected;  // empty: nothing plays
    } cases[] = {
        {"an absolute path", QStringLiteral("Sound1"), ding, 621, false, tStatusesOnline::Online, ding},
        {"relative, with backslashes", QStringLiteral("Sound7"), QStringLiteral(".\\Languages\\Russian.ini"), 621,
         false, tStatusesOnline::Online, shipped},
        {"a missing file",
         QStringLiteral("Sound1"),
         dir.filePath(QStringLiteral("none.wav")),
         621,
         false,
         tStatusesOnline::Online,
         {}},
        {"no file", QStringLiteral("Sound2"), QString(), 0xffff, false, tStatusesOnline::Online, {}},
        {"a folder", QStringLiteral("Sound1"), dir.path(), 621, false, tStatusesOnline::Online, {}},
        {"switched off", QStringLiteral("Sound1"), ding, 620, false, tStatusesOnline::Online, {}},
        {"not on-line", QStringLiteral("Sound3"), ding, 621, true, tStatusesOnline::Away, {}},
        {"a file of its own", QString(), ding, 0, true, tStatusesOnline::Away, ding},
    };
    // Each case sets the switch bits, the on-line-only rule and the status, then expects exactly
    // its path, or nothing. The relative case must resolve '.\' and backslashes against the
    // program folder; the last case, with no event name, plays even away with the on-line-only
    // rule on.
    for (const auto& c : cases) {
        played.clear();
        Settings().SoundsSwitcher_Bits = c.bits;
        Settings().NoSoundIfNotOnline = c.onlyOnline;
        Settings().StatusOnline = c.status;
        frontend.PlaySound(c.event, c.file);
        EXPECT_EQ(played, c.expected.isEmpty() ? QStringList() : QStringList{c.expected}) << c.name;
    }
    // Puts back the status the session started in.
    Settings().StatusOnline = tStatusesOnline::Online;
}

TEST_F(MainShell, TheSetupButtonOpensTheOwnProfileAndTheChangeOfPassword)
{
    Start(true);
    // The setup pop-up has two rows: row 1 opens the own profile, row 0 the change of password.
    OnPopup<TMiniPopupForm>([](TMiniPopupForm& popup) {
        EXPECT_EQ(popup.height(), 2 * TMiniPopupForm::kRowHeight + 6);
        popup.Choose(1);
    });
    Main().ButtonSetup->click();
    TAboutUserForm* about = Window<TAboutUserForm>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // The own profile opens with a tag of -1, showing the registered account's nickname in the
    // title and its group.
    EXPECT_EQ(about->Tag(), -1);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("  Анна"));
    EXPECT_EQ(about->EditGroup->text(), QStringLiteral("Склад"));
    about->reject();

    OnPopup<TMiniPopupForm>([](TMiniPopupForm& popup) { popup.Choose(0); });
    Main().ButtonSetup->click();
    TChangePasswordForm* change = Window<TChangePasswordForm>();
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->isVisible());
    // The password form opens for the logged-in user.
    EXPECT_EQ(change->User().uid, uid);
    change->reject();

    // The tray menu offers the same.
    OnPopup<TMainPopupForm>([](TMainPopupForm& menu) {
        EXPECT_GE(menu.IndexOf(tTrayMenuItem::Setup), 0);
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    program->ShowTrayMenu(QPoint(700, 550));
}

// The list's pop-up follows the user's setting and keeps quiet after a key
// in the main window.
TEST_F(MainShell, TheListsPopupFollowsTheSettingAndTheMainWindowsKeys)
{
    Start(true);
    tContactListView& view = program->Contacts().View();
    const struct {
        const char* name;
        bool setting;
        bool keyInMainWindow;
        bool delayRuns;
    } cases[] = {
        {"setting on", true, false, true},
        {"setting off", false, false, false},
        {"a key in the main window", true, true, false},
    };
    // x moves by 5 in each case, so every case reports a new pointer position.
    int x = 10;
    for (const auto& c : cases) {
        Settings().ShowPopupAbout = c.setting;
        // In the third case a Down key reaches the main window before the pointer moves.
        if (c.keyInMainWindow) QTest::keyClick(&Main(), Qt::Key_Down);
        view.PointerMoved(QPoint(x, 10), QPoint(x, 10), false);
        x += 5;
        EXPECT_EQ(view.AboutUserTimer().isActive(), c.delayRuns) << c.name;
        // Closes the pop-up between cases.
        view.ClosePopupAbout();
    }
}

TEST(MainWindowSeams, AMissingActionLeavesItsControlDisabled)
{
    // The theme library must load before the form is built; the form itself starts with no actions
    // set.
    auto theme = tThemeLibrary::Load(ThemeLibraryFile(QStringLiteral(KESTRAVA_THEMES_DIR)));
    ASSERT_TRUE(theme);
    TMainForm form;
    const struct {
        QAbstractButton* button;
        tMainAction action;
    } table[] = {
        {form.ButtonShowGroups, tMainAction::ShowGroups},
        {form.ButtonSound, tMainAction::Sound},
        {form.ButtonFormInFront, tMainAction::FormInFront},
        {form.ButtonMessage2All, tMainAction::Message2All},
        {form.ButtonSetup, tMainAction::Setup},
        {form.ButtonPersonalStatus, tMainAction::PersonalStatus},
        {form.ButtonSearchUsers, tMainAction::SearchUsers},
        {form.ButtonInternet, tMainAction::Internet},
        {form.ButtonStatusOnline, tMainAction::StatusPopup},
        {form.ButtonLock, tMainAction::Lock},
    };
    // With no action set, every button in the table starts disabled, and so does the on-line
    // contacts button, which has no table entry.
    for (const auto& row : table) EXPECT_FALSE(row.button->isEnabled()) << row.button->objectName().toStdString();
    EXPECT_FALSE(form.ButtonOnlineContacts->isEnabled());

    int runs = 0;
    // Setting one action enables only its own button after RefreshControls; the Internet click
    // does nothing, and Run reports false for an action that was never set.
    form.Actions().Set(tMainAction::Setup, [&runs] { ++runs; });
    form.RefreshControls();
    EXPECT_TRUE(form.ButtonSetup->isEnabled());
    EXPECT_FALSE(form.ButtonInternet->isEnabled());
    form.ButtonSetup->click();
    EXPECT_EQ(runs, 1);
    form.ButtonInternet->click();
    EXPECT_FALSE(form.Actions().Run(tMainAction::Internet));

    // Two rounds: locked and not departing, then departing and not locked; each state alone keeps
    // the button disabled.
    for (const bool locked : {true, false}) {
        form.SetLocked(locked);
        form.SetDeparting(!locked);
        EXPECT_FALSE(form.ButtonSetup->isEnabled());
    }
    form.SetDeparting(false);
    EXPECT_TRUE(form.ButtonSetup->isEnabled());

    // Compact mode leaves only the list.
    form.ApplyCompactMode(true);
    EXPECT_TRUE(form.TopPanel->isHidden());
    EXPECT_TRUE(form.BottomPanel->isHidden());
    form.ApplyCompactMode(false);
    EXPECT_FALSE(form.BottomPanel->isHidden());
}

TEST(TrayMenu, ItemsUnderThePointer)
{
    auto theme = tThemeLibrary::Load(ThemeLibraryFile(QStringLiteral(KESTRAVA_THEMES_DIR)));
    ASSERT_TRUE(theme);
    tLanguageTexts texts;
    // The menu is built from default texts and an empty last argument, outside any program.
    TMainPopupForm menu(texts, QStringLiteral(" Настройки "), QStringLiteral(" Интернет "), {});
    const int showHide = menu.IndexOf(tTrayMenuItem::ShowHide);
    const int setup = menu.IndexOf(tTrayMenuItem::Setup);
    const int online = menu.IndexOf(tTrayMenuItem::Status, tStatusesOnline::Online);
    const int exit = menu.IndexOf(tTrayMenuItem::Exit);
    // Show/Hide at 3, a separator of 7, Setup at 28, ... Exit last.
    const struct {
        int y;
        int item;
    } cases[] = {{-5, showHide}, {2, showHide}, {20, showHide}, {27, setup}, {500, exit}};
    // ItemAt clamps at both ends: -5, above the first row, gives Show/Hide and 500, past the last
    // row, gives Exit; 20 is still Show/Hide, while 27, on the separator, already gives Setup.
    for (const auto& c : cases) EXPECT_EQ(menu.ItemAt(c.y), c.item) << c.y;
    // Eleven rows of 18 pixels and four separators of 7 pixels between two borders of 3: 3 + 198 +
    // 28 + 3 = 232.
    EXPECT_EQ(menu.height(), 3 + 11 * 18 + 4 * 7 + 3);
    // The status items come after Setup in the menu.
    EXPECT_GT(online, setup);
    // Setup has no window yet: choosing it does nothing.
    menu.show();
    // The menu stays open after Setup is chosen and closes once Exit is chosen.
    menu.Choose(setup);
    EXPECT_TRUE(menu.isVisible());
    menu.Choose(exit);
    EXPECT_FALSE(menu.isVisible());
}

}  // namespace
}  // namespace kestrava
