/*
 * Checks the diagnostics window and the service message log that a GUI frontend builds over a
 * session. The fixture sets up a session with a fake clock, a free loopback port and the frontend
 * attached. The tests then drive the window's two buttons, feed log lines from a worker thread the
 * way the listener does, and post service messages. Lines from a worker arrive later through the
 * event loop, so the tests pump events or wait before they read the memo.
 */
#include "messaging/ServiceLogForm.h"
#include "net/DiagnosticsForm.h"
#include "session/Session.h"
#include "support/Wait.h"
#include "ui/GuiFrontend.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <thread>

using namespace kestrava;

namespace {

class DiagnosticsForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Session folders are placed under the temporary directory, so it must exist before the
        // config uses its path.
        ASSERT_TRUE(dir.isValid());
        tSessionConfig config;
        config.folders = tFolders(QCoreApplication::applicationDirPath(), dir.path());
        config.ownAddress = config.listenAddress = "127.0.0.2";
        // A port of zero means no free port was found, and the session could not listen on it.
        config.port = test::FreeLoopbackPort(2);
        ASSERT_NE(config.port, 0);
        // A fixed clock keeps any times in the session's output the same from run to run.
        config.clock = std::make_shared<tFakeClock>(QDateTime(QDate(2026, 3, 10), QTime(10, 20)));
        config.probeKind = tProbeKind::TcpConnect;
        config.frontend = &frontend;
        config.uid = 12345678;
        session = std::make_unique<tSession>(std::move(config));
        // The session is attached only once it is built, because the frontend's buttons and report
        // act on it.
        frontend.AttachSession(session.get());
    }

    // The form is hidden when each test ends, so visibility-dependent logging does not carry over
    // between tests.
    void TearDown() override { frontend.Form1().hide(); }

    // Logs the lines from a worker thread, as the listener does; answers
    // whether the worker saw the window visible.
    bool LogFromWorker(const QStringList& lines)
    {
        // The worker writes this flag through the reference capture, and the test reads it only
        // after join(), so the read sees the worker's write.
        bool visible = false;
        std::thread worker([&] {
            visible = frontend.DiagnosticsVisible();
            for (const QString& line : lines) frontend.DiagnosticsLog(line);
        });
        worker.join();
        return visible;
    }

    QTemporaryDir dir;
    tGuiFrontend frontend;
    std::unique_ptr<tSession> session;
};

}  // namespace

// Checks the fixed window geometry and caption texts that the frontend gives the form.
TEST_F(DiagnosticsForm, PlainWindowOfItsSize)
{
    TForm1& form = frontend.Form1();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(form.size(), QSize(859, 208));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Button1"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("SwitchServer"));
}

TEST_F(DiagnosticsForm, Button1AppendsAnEmptyLineAndTheReport)
{
    TForm1& form = frontend.Form1();
    form.Memo1->setPlainText(QStringLiteral("earlier"));
    form.Button1->click();
    const QStringList report = session->DiagnosticsReport();
    ASSERT_GT(report.size(), 1);
    // The first report line is dropped, and the memo gains a blank line before the rest. For
    // example, a report of a header plus two lines turns "earlier" into "earlier", an empty line,
    // then those two lines joined by newlines.
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("earlier\n\n") + report.mid(1).join(u'\n'));
    EXPECT_TRUE(report.contains(QStringLiteral("Messages: 0")));
}

TEST_F(DiagnosticsForm, Button2SwitchesTheListener)
{
    TForm1& form = frontend.Form1();
    // A new session starts with its listener off, so the first click turns it on and the second
    // turns it off.
    ASSERT_FALSE(session->ListenerActive());
    form.Button2->click();
    EXPECT_TRUE(session->ListenerActive());
    form.Button2->click();
    EXPECT_FALSE(session->ListenerActive());
}

TEST_F(DiagnosticsForm, WorkerLinesReachTheLogOnlyWhileShown)
{
    TForm1& form = frontend.Form1();
    EXPECT_FALSE(LogFromWorker({QStringLiteral("hidden")}));
    // Pending events are processed before the check, so an empty memo shows the line was dropped,
    // not just still queued.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());

    form.show();
    EXPECT_TRUE(LogFromWorker({QStringLiteral("Adding line"), QStringLiteral("Отвечаю IamActive на AreYouActive")}));
    // Two lines give two blocks. The wait covers the queued delivery from the worker to the GUI
    // thread.
    ASSERT_TRUE(test::WaitFor([&] { return form.Memo1->blockCount() == 2; }));
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("Adding line\nОтвечаю IamActive на AreYouActive"));

    form.hide();
    EXPECT_FALSE(LogFromWorker({QStringLiteral("after")}));
    QCoreApplication::processEvents();
    // After hiding, lines are dropped again, even though the earlier lines stay in the memo.
    EXPECT_FALSE(form.Memo1->toPlainText().contains(QStringLiteral("after")));
}

TEST_F(DiagnosticsForm, ServiceMessagesAreListedAndShownWhenAsked)
{
    TServiceLogForm& log = frontend.ServiceLog();
    // A message posted with false is added to the log without showing the window. One posted with
    // true also shows it, and the text keeps both lines in the order they were posted.
    frontend.PostServiceMessage(QStringLiteral("Пришёл Иван"), false);
    EXPECT_FALSE(log.isVisible());
    frontend.PostServiceMessage(QStringLiteral("Сообщите программисту об ошибке №5"), true);
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(log.Messages->toPlainText(), QStringLiteral("Пришёл Иван\nСообщите программисту об ошибке №5"));
    log.hide();
}
