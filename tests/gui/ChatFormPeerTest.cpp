// The message window against a headless workstation in a process of its
// own: what it sends arrives, the peer's typing shows, and the delivery mark
// replaces the heading. With KESTRAVA_SCREENSHOTS naming a folder, the
// window's pictures are saved there (run under xvfb-run with
// QT_QPA_PLATFORM=xcb to see it as a user would).
#include "messaging/ActionPanel.h"
#include "messaging/AnimationPool.h"
#include "messaging/ChatForm.h"
#include "messaging/ChatForms.h"
#include "messaging/ConversationView.h"
#include "messaging/MessageInput.h"
#include "messaging/ThemePictureProvider.h"
#include "support/Pictures.h"
#include "support/Wait.h"
#include "support/Workstation.h"
#include "ui/ThemeLibrary.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QTest>

using namespace kestrava;
using test::tWorkstation;
using test::WaitFor;

namespace {

// Runs the peer tool named by KESTRAVA_PEER_TOOL as a separate process on 127.0.0.3. The test
// sends it commands as lines on its input and collects everything it prints.
class tPeerProcess {
public:
    tPeerProcess(uint16_t port, const QString& folder)
    {
        // Connected before start so that no early output is lost; output_ only ever grows.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { output_ += QString::fromUtf8(process_.readAllStandardOutput()); });
        process_.start(QStringLiteral(KESTRAVA_PEER_TOOL),
                       {"--address", "127.0.0.3", "--port", QString::number(port), "--data", folder, "--uid",
                        "22222222", "--name", QStringLiteral("Борис"), "--no-scan"});
    }
    ~tPeerProcess()
    {
        // Closing its input lets the tool end by itself; if it has not ended after 10 seconds it
        // is killed.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill();
    }
    void Command(const QString& line) { process_.write((line + u'\n').toUtf8()); }
    bool WaitFor(const QString& start)
    {
        // Matches a line beginning anywhere in the output so far: at the very start, or right
        // after a line break.
        return test::WaitFor([&] { return output_.contains(u'\n' + start) || output_.startsWith(start); });
    }

private:
    QProcess process_;
    QString output_;
};

// Types any text, a key press per character (QTest::keyClicks knows ASCII only).
void TypeText(QWidget* widget, const QString& text)
{
    // Key_unknown with the character as the event text makes the input insert the character as
    // typed, Cyrillic included.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void Screenshot(QWidget& window, const char* name)
{
    const QString folder = qEnvironmentVariable("KESTRAVA_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window.grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

}  // namespace

TEST(ChatFormWithPeer, SendsShowsThePeersTypingAndTheDeliveryMark)
{
    const std::unique_ptr<tThemeLibrary> theme = tThemeLibrary::Load(ThemeLibraryFile(test::BuiltThemesFolder()));
    ASSERT_NE(theme, nullptr);
    // The windows' pictures and players outlive the session that owns the windows.
    tThemePictureProvider pictures;
    tAnimationPool animations;
    const uint16_t port = test::FreeLoopbackPort(3);
    tWorkstation here(tWorkstation::tOptions{.host = 2, .port = port, .name = "Anna"});
    ASSERT_TRUE(here.session->Start());
    QTemporaryDir data;
    tPeerProcess peer(port, data.path());
    // Commands are sent only after the tool reports that it has started.
    ASSERT_TRUE(peer.WaitFor(QStringLiteral("started ")));
    peer.Command(QStringLiteral("welcome 127.0.0.2"));
    // The welcome command makes the peer announce itself to this workstation, and the test waits
    // until that contact shows online.
    ASSERT_TRUE(WaitFor([&] { return here.Find(22222222) >= 0 && IsOnlineStatus(here.Contact(22222222).Status); }));

    tChatForms forms(*here.session, pictures, &animations);
    tMessageWindows& windows = here.session->MessageWindows();
    windows.SetViews(&forms);
    std::optional<bool> connected;
    // Records whether the window's connection to the peer opened.
    QObject::connect(&windows, &tMessageWindows::connectionOpened, [&](int32_t, bool ok) { connected = ok; });
    tWindow4Contact& window = *windows.OpenMessageWindow(22222222, true);
    auto& form = dynamic_cast<TChatForm&>(window.View());
    ASSERT_TRUE(WaitFor([&] { return connected.has_value(); }));
    EXPECT_TRUE(*connected);

    TypeText(&form.Input(), QStringLiteral("Привет, Борис! Отчёт тут: http://intranet/reports"));
    // A plain Return and then Ctrl+Return: the peer is expected to report one message, holding
    // both lines, under id 30000002.
    QTest::keyClick(&form.Input(), Qt::Key_Return);
    TypeText(&form.Input(), QStringLiteral("Посмотришь?"));
    Screenshot(form, "chat-typed");
    QTest::keyClick(&form.Input(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(peer.WaitFor(QStringLiteral("message 30000002 ")));
    // No pending deliveries means the peer has acknowledged the message.
    ASSERT_TRUE(WaitFor([&] { return window.PendingDeliveries() == 0; }));
    EXPECT_TRUE(form.View().document()->toPlainText().contains(QStringLiteral("Посмотришь?")));

    // The peer opens message 30000002 and then starts typing, which should show in the action
    // panel.
    peer.Command(QStringLiteral("open 30000002"));
    ASSERT_TRUE(peer.WaitFor(QStringLiteral("opened 30000002 yes")));
    peer.Command(QStringLiteral("type 30000002"));
    ASSERT_TRUE(WaitFor([&] { return !form.ActionPanel().Text().isEmpty(); }));
    Screenshot(form, "chat-delivered-typing");
}
