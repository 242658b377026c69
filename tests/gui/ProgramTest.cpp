// The windowed program in this process: login without questions, a locked
// start, the change of user and the exit, offscreen and without a tray.
#include "base/Rc6.h"
#include "base/SystemRandom.h"
#include "contacts/AboutUserForm.h"
#include "contacts/ContactListView.h"
#include "contacts/PersonForm.h"
#include "messaging/ChatForm.h"
#include "messaging/HistoryForm.h"
#include "messaging/LinkPolicy.h"
#include "session/Accounts.h"
#include "session/ContactWindows.h"
#include "session/Program.h"
#include "session/Session.h"
#include "session/StartupForm.h"
#include "session/UnlockForm.h"
#include "support/Wait.h"
#include "support/Workstation.h"
#include "ui/MainContactList.h"
#include "ui/MainForm.h"
#include "ui/TrayNoticeForm.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace kestrava {
namespace {

using test::WaitFor;

// Stands in for the program's link opener. It records the text of each URL it is given and opens
// nothing. The list is held by reference, so it must outlive the opener; here it is the fixture's
// opened list, which outlives every program made by Created.
class tRecordingOpener final : public tLinkOpener {
public:
    explicit tRecordingOpener(QStringList& opened) : opened_(opened) {}
    // Reports success so the program treats the link as opened, and never reaches a real browser
    // or file manager.
    bool OpenUrl(const QUrl& url) override
    {
        opened_ << url.toString();
        return true;
    }

private:
    QStringList& opened_;
};

// Each test gets a temporary data folder holding one registered user who is never asked for the
// password. It also gets a settings file for that user with automatic network scanning off, and a
// free port for the program to listen on.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Zero means no free port was found, and the test stops there rather than start a program
        // on port zero.
        port = test::FreeLoopbackPort(3);
        ASSERT_NE(port, 0);
        // The lock of this test's copies only.
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
        auto accounts = tAccounts::Open(folders, random);
        ASSERT_TRUE(accounts);
        const QString password = QStringLiteral("секрет");
        // The second argument true registers the user as never asked for the password, which is
        // what lets Start log in with no window in between.
        const tAccountResult result = accounts->Register({.nickName = QStringLiteral("Анна"),
                                                          .password = password,
                                                          .confirmation = password,
                                                          .groupName = QStringLiteral("Склад"),
                                                          .isMale = false},
                                                         true);
        ASSERT_TRUE(result.ok);
        // The uid locates the user's settings file, and the history key is checked against the
        // running session in the first test.
        uid = result.user.uid;
        historyKey = result.user.historyKey;
        // Every test starts from the base settings. A test needing more calls WriteSettings again
        // before Created, and the base lines are written again ahead of the extra sections.
        WriteSettings("");
    }

    // The variable points into the temporary folder, which is removed with the fixture, so it must
    // not leak into later tests in the same process.
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    void WriteSettings(const QByteArray& more)
    {
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Opening WriteOnly truncates the file, so each call replaces the whole file rather than
        // adding to it. Lines end in CR LF, and the extra text goes after the [Net] section.
        file.write("[Net]\r\nAutoScan=0\r\nStartIP=0.0.0.1\r\nFinishIP=0.0.0.0\r\n" + more);
    }
    // The path depends on uid, so it is valid only after SetUp has registered the user.
    QString SettingsFile() const { return folders.UserFile(uid, tUserFileKind::Settings); }

    // Builds the program over the temporary data folder, listening on the fixture's port. The
    // program folder is the parent of the themes folder. The recording opener is installed before
    // Create, so no link the program opens during the test reaches the desktop. Create's failure
    // is only an expectation and exitCode is not read. Start is left to each test.
    std::unique_ptr<tProgram> Created()
    {
        auto program = std::make_unique<tProgram>(
            tProgramOptions{.programFolder = QFileInfo(QStringLiteral(KESTRAVA_THEMES_DIR)).path(),
                            .dataFolder = folders.DataFolder(),
                            .address = "127.0.0.3",
                            .port = port,
                            .unattended = true});
        program->SetLinkOpener(std::make_unique<tRecordingOpener>(opened));
        int exitCode = -1;
        EXPECT_TRUE(program->Create(exitCode));
        return program;
    }

    // Returns the first top-level widget of type T, or nullptr if there is none. Hidden windows
    // are found too, so callers check isVisible themselves.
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
    QByteArray historyKey;
    QStringList opened;  // what the program's link opener was given
};

// A contact of the logged-in user, without a peer behind it.
constexpr int32_t kBoris = 40000003;

// The true flag and the group names go to PlaceContact as they stand. Only the session's contact
// table changes, with no network exchange.
void AddContact(tSession& session)
{
    session.Contacts().PlaceContact(kBoris, "Boris", "Office", "127.0.0.9", true, "General");
}

// Feeds the dispatcher a typing message as if it came from kBoris's address. The message reads own
// uid, message id, sender uid and the word Typing, separated by colons. The id counter is static
// and pre-incremented, so the first call in the process sends id 12345679 and no two calls repeat
// an id, even across tests.
void Typing(tSession& session)
{
    static int id = 12345678;
    session.Dispatcher().DispatchNetMessage(QByteArray::number(session.OwnUid()) + ':' + QByteArray::number(++id) +
                                                ':' + QByteArray::number(kBoris) + ":Typing",
                                            "127.0.0.9");
}

TEST_F(Program, LogsInByItselfThenChangesUser)
{
    auto program = Created();
    program->Start();
    // The user needs no password, so Start alone ends in a running session with the main window
    // up.
    ASSERT_NE(program->Session(), nullptr);
    EXPECT_TRUE(program->Session()->ListenerActive());
    EXPECT_TRUE(program->MainActivated());
    EXPECT_TRUE(program->MainForm().isVisible());
    // The caption names the program and the logged-in user.
    EXPECT_EQ(program->MainForm().windowTitle(), QStringLiteral(" Kestrava — Анна"));
    EXPECT_FALSE(program->StartupForm().isVisible());
    EXPECT_EQ(program->UrlPrefixes().back(), "@");
    // The history is written with the key of the registration.
    const QByteArray probe(16, 'k');
    // The keys are compared by enciphering the same 16-byte block with both, so the session key
    // and the registration key must encipher alike.
    EXPECT_EQ(program->Session()->History().Key().Encipher(probe), tRc6Key(historyKey).Encipher(probe));

    // The user who is never asked for the password is asked after a change
    // of user; the departure wrote the settings.
    QFile::remove(SettingsFile());
    // The change of user ends the session before returning, which is why the checks below need no
    // waiting.
    program->ChangeUser();
    EXPECT_EQ(program->Session(), nullptr);
    EXPECT_FALSE(program->MainForm().isVisible());
    EXPECT_TRUE(program->StartupForm().isVisible());
    // Enter is enabled again once the departure is over. StartupWindow shows it disabled while a
    // change of user departs.
    EXPECT_TRUE(program->StartupForm().ButtonEnter->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
    EXPECT_FALSE(program->QuitRequested());

    // No password is typed, because this user is never asked for one.
    program->StartupForm().ButtonEnter->click();
    ASSERT_NE(program->Session(), nullptr);
    EXPECT_TRUE(program->MainForm().isVisible());

    // Without a tray, closing the main window leaves the program.
    program->MainForm().close();
    EXPECT_EQ(program->Session(), nullptr);
    EXPECT_FALSE(program->MainForm().isVisible());
    EXPECT_TRUE(program->QuitRequested());
}

TEST_F(Program, AContactThatGreetsIsListedAndItsRowOpensTheMessageWindow)
{
    auto program = Created();
    program->Start();
    ASSERT_NE(program->Session(), nullptr);
    // A second workstation on another loopback host, using the same port, greets the program. Its
    // contact appears only after the network exchange, hence the waits.
    test::tWorkstation peer(test::tWorkstation::tOptions{.host = 2, .port = port, .name = "Boris"});
    ASSERT_TRUE(peer.session->Start());
    peer.session->SendWelcome("127.0.0.3");

    tSession& session = *program->Session();
    ASSERT_TRUE(WaitFor([&] { return session.Contacts().FindContactByUid(peer.Uid()) >= 0; }));
    const std::vector<int>& rows = session.Contacts().ListRows;
    const int index = session.Contacts().FindContactByUid(peer.Uid());
    // The contact table index and the displayed row differ, so the test waits until the index is
    // listed. It then passes the row's position in ListRows, not the index, to ActivateRow.
    ASSERT_TRUE(WaitFor([&] { return std::find(rows.begin(), rows.end(), index) != rows.end(); }));
    // No chat window exists before the row is activated, so the one found afterwards is the one
    // the row opened.
    EXPECT_EQ(Window<TChatForm>(), nullptr);
    program->Contacts().View().ActivateRow(int(std::find(rows.begin(), rows.end(), index) - rows.begin()));
    TChatForm* chat = Window<TChatForm>();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->isVisible());

    // The contact menu's profile and settings items open their windows.
    program->Contacts().View().RunContactMenuItem(peer.Uid(), 1, {});
    ASSERT_NE(Window<TAboutUserForm>(), nullptr);
    EXPECT_TRUE(Window<TAboutUserForm>()->isVisible());
    program->Contacts().View().RunContactMenuItem(peer.Uid(), 2, {});
    ASSERT_NE(Window<TPersonForm>(), nullptr);
    EXPECT_TRUE(Window<TPersonForm>()->isVisible());
    EXPECT_EQ(Window<TPersonForm>()->Uid(), peer.Uid());
    // The dialog is dismissed before Exit so it does not outlive the session it was opened for.
    Window<TPersonForm>()->reject();
    program->Exit();
}

TEST_F(Program, TheContactMenuOpensWhatTheMessageWindowsButtonsOpen)
{
    auto program = Created();
    program->Start();
    ASSERT_NE(program->Session(), nullptr);
    tSession& session = *program->Session();
    AddContact(session);
    tContactWindows& windows = *program->ContactWindows();
    tContactListView& list = program->Contacts().View();

    // History: the viewer, on the contact.
    list.RunContactMenuItem(kBoris, 3, {});
    ASSERT_NE(windows.HistoryForm(), nullptr);
    EXPECT_TRUE(windows.HistoryForm()->isVisible());
    EXPECT_EQ(windows.HistoryForm()->CurrentNumber(), kBoris);
    windows.HistoryForm()->close();

    // Downloaded files: the folder, once there is one.
    list.RunContactMenuItem(kBoris, 4, {});
    // Before the received-files folder exists, item 4 opens nothing.
    EXPECT_TRUE(opened.isEmpty());
    const QString folder = session.Files().ReceivedFilesFolder(kBoris);
    ASSERT_TRUE(QDir().mkpath(folder));
    list.RunContactMenuItem(kBoris, 4, {});
    // Once the folder exists, exactly one file URL for it reaches the opener.
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(folder).toString()});

    // The message window's buttons reach the same windows.
    tWindow4Contact* window = session.MessageWindows().OpenMessageWindow(kBoris, true);
    ASSERT_NE(window, nullptr);
    // A reference dynamic_cast throws std::bad_cast if the view is not a TChatForm, which fails
    // the test rather than crashing it.
    auto& chat = dynamic_cast<TChatForm&>(window->View());
    chat.Button("zButtonHistory")->click();
    EXPECT_TRUE(windows.HistoryForm()->isVisible());
    windows.HistoryForm()->close();
    chat.Button("zButtonFileFolder")->click();
    // The folder button reaches the opener a second time, for the same folder as the menu item.
    EXPECT_EQ(opened.size(), 2);
    chat.Button("zButtonAdjust2Contact")->click();
    ASSERT_NE(windows.PersonForm(), nullptr);
    EXPECT_EQ(windows.PersonForm()->Uid(), kBoris);
    // The folder chooser is titled as the language says.
    EXPECT_FALSE(windows.PersonForm()->FolderTitle().isEmpty());
    EXPECT_EQ(windows.PersonForm()->FolderTitle(), session.Language().Text("MessagesWindow", "WindowSelectDir"));
    windows.PersonForm()->reject();
    program->Exit();
    // Exit also drops the contact windows, so the pointer taken earlier must not be used after
    // this.
    EXPECT_EQ(program->ContactWindows(), nullptr);
}

TEST_F(Program, TypingWhileTheWindowIsHiddenShowsTheNoticeThatOpensOrSilencesIt)
{
    auto program = Created();
    program->Start();
    ASSERT_NE(program->Session(), nullptr);
    tSession& session = *program->Session();
    AddContact(session);
    TTrayNoticeForm& notice = program->TrayNotice();

    Typing(session);
    // No message window is open for kBoris, so typing is announced by the notice, naming the
    // contact and the language's typing text.
    ASSERT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.Uid(), kBoris);
    EXPECT_EQ(notice.NickNamePanel->text(), QStringLiteral("Boris"));
    EXPECT_EQ(notice.NoticePanel->text(), session.Language().Text("MessagesWindow", "ActionContactText"));

    // A left click opens the contact's message window.
    notice.Released(Qt::LeftButton);
    // The left click both hides the notice and opens and shows the contact's message window.
    EXPECT_FALSE(notice.isVisible());
    tWindow4Contact* window = session.MessageWindows().Window(kBoris);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->View().IsShown());

    // With the window shown the typing is animated there, not announced.
    Typing(session);
    EXPECT_FALSE(notice.isVisible());

    // Hidden again: another button silences the contact for ten minutes.
    session.MessageWindows().CloseMessageWindow(kBoris);
    Typing(session);
    ASSERT_TRUE(notice.isVisible());
    // The right click hides the notice without showing the message window, and the next typing is
    // not announced.
    notice.Released(Qt::RightButton);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(window->View().IsShown());
    Typing(session);
    EXPECT_FALSE(notice.isVisible());

    // A contact whose notices are banned is never announced.
    const int contact = session.Contacts().FindContactByUid(kBoris);
    // Clearing TypingNoticeClosed ends the silence set by the right click, so the next check
    // depends on BanAnyNotices alone.
    session.Contacts().ContactTable[size_t(contact)].TypingNoticeClosed = 0;
    session.Contacts().ContactTable[size_t(contact)].BanAnyNotices = true;
    Typing(session);
    EXPECT_FALSE(notice.isVisible());
    // With the ban lifted and the silence still cleared, typing is announced again. This shows the
    // ban alone held it back.
    session.Contacts().ContactTable[size_t(contact)].BanAnyNotices = false;
    Typing(session);
    EXPECT_TRUE(notice.isVisible());

    // Leaving closes it.
    program->Exit();
    EXPECT_FALSE(notice.isVisible());
}

TEST_F(Program, AHiddenOrLockedStartStillShowsTheMainWindow)
{
    // The base settings are written again, followed by a hidden main window and a locked starting
    // status.
    WriteSettings("[MainForm]\r\nVisible=0\r\n[Statuses]\r\nStatusOnline=Locked\r\n");
    auto program = Created();
    program->Start();
    ASSERT_NE(program->Session(), nullptr);
    EXPECT_TRUE(program->MainForm().isVisible());
    ASSERT_TRUE(program->MainForm().Locked());
    EXPECT_TRUE(program->Session()->Presence().Locked());
    // Shown only because nothing else could bring it back: the saved choice stays.
    EXPECT_FALSE(program->Session()->Settings().Visible);

    // Unlock opens a separate password window, found among the top-level widgets.
    program->MainForm().ButtonUnlock->click();
    TUnlockForm* unlock = Window<TUnlockForm>();
    ASSERT_NE(unlock, nullptr);
    ASSERT_TRUE(unlock->isVisible());
    unlock->EditPassword->setText(QStringLiteral("секрет"));
    // The return handler is called directly, with the registration password already set in the
    // field.
    unlock->EditPasswordReturnPressed();
    EXPECT_FALSE(program->MainForm().Locked());
    EXPECT_FALSE(program->Session()->Presence().Locked());
    EXPECT_TRUE(program->MainForm().isVisible());

    // Unlocking shows the window by the user's wish.
    EXPECT_TRUE(program->Session()->Settings().Visible);

    program->Exit();
    EXPECT_EQ(program->Session(), nullptr);
    EXPECT_FALSE(program->MainForm().isVisible());
}

}  // namespace
}  // namespace kestrava
