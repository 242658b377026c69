// The receiving window over two workstations on the loopback: a real offer
// from the other station's transfer engine, the get button with and without
// the sub-folder question, stops from either side, and the folder opened
// after completion through a recording opener.
#include "base/Cp1251.h"
#include "files/FileTransfers.h"
#include "files/ReceivingFileForm.h"
#include "files/SendingFileForm.h"
#include "session/ContactWindows.h"
#include "support/ColouredPictures.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

using namespace kestrava;
using test::tRecordingOpener;
using test::tWorkstation;
using test::WaitFor;

namespace {

// Two workstations share one port on different loopback hosts. Each lists the other as an online
// contact. B's contact windows receive and A's send, and both use one set of pictures and one
// recording opener.
class FileWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const uint16_t port = test::FreeLoopbackPort(4);
        ASSERT_NE(port, 0);
        a_ = Station(2, port);
        b_ = Station(3, port);
        Befriend(*a_, b_->Uid(), b_->address, "Boris");
        // B knows A by a name that contains markup, so the tests can check that labels show it as
        // plain text.
        Befriend(*b_, a_->Uid(), a_->address, "Anna <b>Petrova</b>");
        windows_ = std::make_unique<tContactWindows>(*b_->session, pictures_, opener_);
        sender_ = std::make_unique<tContactWindows>(*a_->session, pictures_, opener_);
    }
    void TearDown() override
    {
        // The windows are closed while both sessions still exist, because each set of windows was
        // built over a session reference. After that, the stations are destroyed.
        windows_->CloseWindows();
        sender_->CloseWindows();
        b_.reset();
        a_.reset();
    }

    static std::unique_ptr<tWorkstation> Station(int host, uint16_t port)
    {
        auto station = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = host, .port = port});
        tSettings& settings = station->session->Settings();
        settings.AutoScan = false;
        settings.ReScan = 0;
        settings.StartIP = QStringLiteral("0.0.0.1");  // nothing to scan
        settings.FinishIP = QStringLiteral("0.0.0.0");
        // EXPECT is used because ASSERT cannot return from a function that yields a value. If
        // Start fails, the test still goes on with the station.
        EXPECT_TRUE(station->session->Start());
        return station;
    }
    static void Befriend(tWorkstation& station, int32_t uid, const QByteArray& address, const QByteArray& name)
    {
        tContacts& contacts = station.session->Contacts();
        // The contact is placed and then marked online at the index that PlaceContact reports.
        const int index = contacts.PlaceContact(uid, name, "Office", address, true, "General").index;
        contacts.SetStatus(index, tStatusesOnline::Online);
    }
    // Files of the given names in A's outbox, each holding its own name.
    QStringList Outbox(const QStringList& names) const
    {
        QStringList paths;
        QDir().mkpath(a_->dir.filePath(QStringLiteral("outbox")));
        for (const QString& name : names) {
            const QString path = a_->dir.filePath(QStringLiteral("outbox/") + name);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The content is the name in UTF-8, so a received file can be checked by comparing its
            // bytes with its name. For example, "x.txt" holds 5 bytes.
            file.write(name.toUtf8());
            paths << path;
        }
        return paths;
    }
    // A offers the files and B's window shows the offer.
    TReceivingFileForm* Offer(const QStringList& names)
    {
        // An empty string from OfferFiles means the offer was accepted for sending.
        EXPECT_EQ(a_->session->Files().OfferFiles(b_->Uid(), Outbox(names)), QString());
        EXPECT_TRUE(WaitFor([&] { return windows_->ReceivingForm() && windows_->ReceivingForm()->isVisible(); }));
        // This may be null if the wait timed out, which is why callers assert on it before they
        // dereference.
        return windows_->ReceivingForm();
    }
    QStringList Dialogs() const
    {
        QStringList texts;
        // These are the texts of every dialog that B's frontend recorded, in order. Tests clear
        // the list before acting.
        for (const auto& dialog : b_->frontend.dialogs) texts << dialog.text;
        return texts;
    }
    // This is B's folder for files received from A. A chosen sub-folder is appended to it.
    QString Folder() const { return b_->session->Files().ReceivedFilesFolder(a_->Uid()); }

    test::tColouredPictures pictures_;
    tRecordingOpener opener_;
    std::unique_ptr<tWorkstation> a_, b_;
    std::unique_ptr<tContactWindows> windows_;  // B's, which receives
    std::unique_ptr<tContactWindows> sender_;   // A's
};

TEST(ElapsedTextTest, HoursKeepCountingPastADay)
{
    const std::vector<std::pair<qint64, QString>> cases{
        {0, QStringLiteral("00:00:00")},       {59, QStringLiteral("00:00:59")},    {3661, QStringLiteral("01:01:01")},
        {86399, QStringLiteral("23:59:59")},   {86400, QStringLiteral("24:00:00")}, {90061, QStringLiteral("25:01:01")},
        {360000, QStringLiteral("100:00:00")}, {-5, QStringLiteral("00:00:00")},
    };
    // Hours are not wrapped at a day, and a negative count shows as zero. For example, 90061
    // seconds is 25 h 1 min 1 s, which gives "25:01:01".
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ElapsedText(seconds), text) << seconds;
}

TEST_F(FileWindowsTest, AnOfferShowsTheSenderTheFilesAndTheirSizeAsPlainText)
{
    // The name mixes markup and Cyrillic. The file holds the name in UTF-8: 11 bytes of "<img
    // src=x>", 10 for the five Cyrillic letters and 4 for ".txt", which gives the 25-byte size
    // below.
    TReceivingFileForm* formp = Offer({QStringLiteral("<img src=x>Отчёт.txt")});
    ASSERT_NE(formp, nullptr);
    TReceivingFileForm& form = *formp;
    EXPECT_EQ(form.Uid(), a_->Uid());
    EXPECT_EQ(form.FileLabel()->text(), QStringLiteral("Файл: <img src=x>Отчёт.txt"));
    // Plain text format makes the label show the tag literally rather than rendering it.
    EXPECT_EQ(form.FileLabel()->textFormat(), Qt::PlainText);
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* label : labels) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("От: Anna <b>Petrova</b>"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Размер: 25.00 б."))) << texts.join(u'|').toStdString();
    EXPECT_EQ(form.StatusLabel()->text(), QStringLiteral("Состояние: ожидание ответа"));
    EXPECT_EQ(form.GetButton()->text(), QStringLiteral("Принять"));
    EXPECT_EQ(form.StopButton()->text(), QStringLiteral("Отмена"));
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("Приём файла")));

    // Several files: their count in place of a name.
    form.close();
    // Closing the window refuses the offer. The test waits until A has aborted before it makes a
    // second offer.
    ASSERT_TRUE(WaitFor([&] { return a_->session->Files().Sending().state == tSendState::Aborted; }));
    TReceivingFileForm* againp = Offer({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    ASSERT_NE(againp, nullptr);
    TReceivingFileForm& again = *againp;
    EXPECT_EQ(again.FileLabel()->text(), QStringLiteral("Файл: (Файлов: 3)"));
}

// The get button, then the button that opens the folder the files went to.
TEST_F(FileWindowsTest, GetReceivesIntoTheFolderTheAnswerChoosesAndThenOpensIt)
{
    // answer is B's reply to the sub-folder question, asked says whether that question is
    // expected, and subfolder is the path part the files should land under.
    struct tCase {
        const char* what;
        QStringList names;
        tDialogButton answer;
        bool asked;
        QString subfolder;
    };
    // Only offers of several files ask the question. A yes answer puts the files into a folder
    // named by date and time, and a no answer puts them straight into Folder().
    const std::vector<tCase> cases{
        {"one file, no question", {QStringLiteral("one.txt")}, mbNo, false, {}},
        {"two files, own folder",
         {QStringLiteral("x.txt"), QStringLiteral("y.txt")},
         mbYes,
         true,
         QStringLiteral("2026.03.10__10.20.00/")},
        {"two files, no folder", {QStringLiteral("p.txt"), QStringLiteral("q.txt")}, mbNo, true, {}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorders are reset for each case, so the dialog and opener counts reflect only this
        // case.
        b_->frontend.dialogs.clear();
        b_->frontend.dialogAnswer = c.answer;
        opener_.opened.clear();
        TReceivingFileForm* formp = Offer(c.names);
        ASSERT_NE(formp, nullptr);
        TReceivingFileForm& form = *formp;
        form.GetButton()->click();
        ASSERT_TRUE(WaitFor([&] { return form.State() == tReceiveState::Completed; }));
        // The one-file case sets an answer too, but no dialog must appear.
        EXPECT_EQ(Dialogs().size(), c.asked ? 1 : 0) << Dialogs().join(u'|').toStdString();
        if (c.asked) {
            EXPECT_TRUE(Dialogs().value(0).startsWith(QStringLiteral("Поместить файлы в отдельную папку")));
        }
        for (const QString& name : c.names) {
            QFile file(Folder() + c.subfolder + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            EXPECT_EQ(file.readAll(), name.toUtf8());
        }
        EXPECT_EQ(form.StatusLabel()->text(), QStringLiteral("Состояние: готово"));
        EXPECT_EQ(form.Progress()->value(), 100);
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("100%")));
        EXPECT_EQ(form.StopButton()->text(), QStringLiteral("Закрыть"));
        ASSERT_TRUE(form.GetButton()->isVisible());
        EXPECT_EQ(form.GetButton()->text(), QStringLiteral("Открыть папку"));
        // Completing the transfer opens nothing. The folder opens only on the click below.
        EXPECT_TRUE(opener_.opened.isEmpty());
        form.GetButton()->click();
        ASSERT_EQ(opener_.opened.size(), 1);
        // Both sides are cleaned, because the opener gets a URL and the expected path ends with a
        // slash when there is a sub-folder.
        EXPECT_EQ(QDir::cleanPath(QUrl(opener_.opened[0]).toLocalFile()), QDir::cleanPath(Folder() + c.subfolder));
        form.StopButton()->click();
        EXPECT_FALSE(form.isVisible());
        // Each case waits until A reports completion before the next case offers again.
        ASSERT_TRUE(WaitFor([&] { return a_->session->Files().Sending().state == tSendState::Completed; }));
    }
}

TEST_F(FileWindowsTest, AStopFromEitherSideEndsTheOfferOnBoth)
{
    // The receiver closes its window: the sender learns it was refused.
    {
        TReceivingFileForm* formp = Offer({QStringLiteral("r.txt")});
        ASSERT_NE(formp, nullptr);
        TReceivingFileForm& form = *formp;
        form.StopButton()->click();
        EXPECT_FALSE(form.isVisible());
        // A refusal by the receiver shows up on the sender as Aborted. The receiver's own state
        // becomes Cancelled, and no file is written.
        ASSERT_TRUE(WaitFor([&] { return a_->session->Files().Sending().state == tSendState::Aborted; }));
        EXPECT_EQ(b_->session->Files().Receiving().state, tReceiveState::Cancelled);
        EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("r.txt")));
    }
    // The sender stops: the window says so and stays for the user to close.
    {
        TReceivingFileForm* formp = Offer({QStringLiteral("s.txt")});
        ASSERT_NE(formp, nullptr);
        TReceivingFileForm& form = *formp;
        // This time the stop comes from A's engine directly, not through a window.
        a_->session->Files().CancelSending();
        ASSERT_TRUE(WaitFor([&] { return form.State() == tReceiveState::Stopped; }));
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.StatusLabel()->text(), QStringLiteral("Состояние: остановлено"));
        // A stopped transfer hides the get button and leaves only a close button.
        EXPECT_FALSE(form.GetButton()->isVisible());
        EXPECT_EQ(form.StopButton()->text(), QStringLiteral("Закрыть"));
        form.StopButton()->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("s.txt")));
    }
}

// The sending window follows its offer to the end, or stops it.
TEST_F(FileWindowsTest, TheSendingWindowFollowsTheOfferAndItsStopButtonStopsIt)
{
    // The offer goes through A's contact windows, which open the sending form right away, before B
    // answers.
    sender_->OfferFiles(b_->Uid(), Outbox({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    TSendingFileForm* sending = sender_->SendingForm();
    ASSERT_NE(sending, nullptr);
    EXPECT_TRUE(sending->isVisible());
    EXPECT_EQ(sending->StatusLabel()->text(), QStringLiteral("Состояние: ожидание ответа"));
    EXPECT_EQ(sending->FileLabel()->text(), QStringLiteral("Файл: (Файлов: 2)"));
    QStringList texts;
    for (const QLabel* label : sending->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Кому: Boris"))) << texts.join(u'|').toStdString();
    ASSERT_TRUE(WaitFor([&] { return windows_->ReceivingForm() && windows_->ReceivingForm()->isVisible(); }));
    // Two files are offered, so B is asked about a sub-folder. The answer no keeps them in the
    // plain folder.
    b_->frontend.dialogAnswer = mbNo;
    windows_->ReceivingForm()->GetButton()->click();
    ASSERT_TRUE(WaitFor([&] { return sending->State() == tSendState::Completed; }));
    EXPECT_EQ(sending->StatusLabel()->text(), QStringLiteral("Состояние: готово"));
    EXPECT_EQ(sending->Progress()->value(), 100);
    EXPECT_EQ(sending->StopButton()->text(), QStringLiteral("Закрыть"));
    sending->StopButton()->click();
    EXPECT_FALSE(sending->isVisible());

    // Stopped by its button while the contact has not answered. The
    // receiver ends its own side of the first transfer before a new offer.
    ASSERT_TRUE(WaitFor([&] { return windows_->ReceivingForm()->State() == tReceiveState::Completed; }));
    // B's finished receiving form must be closed before A can make a new offer that B will show.
    windows_->ReceivingForm()->close();
    sender_->OfferFiles(b_->Uid(), Outbox({QStringLiteral("c.txt")}));
    ASSERT_TRUE(WaitFor([&] { return windows_->ReceivingForm()->isVisible(); }));
    EXPECT_TRUE(sending->isVisible());
    sending->StopButton()->click();
    EXPECT_FALSE(sending->isVisible());
    // A stop by the sender before any answer leaves A in Stopped, where a refusal by B gave
    // Aborted, and B's window follows with Stopped.
    EXPECT_EQ(a_->session->Files().Sending().state, tSendState::Stopped);
    ASSERT_TRUE(WaitFor([&] { return windows_->ReceivingForm()->State() == tReceiveState::Stopped; }));
    // A refused offer leaves a message and no window.
    sender_->OfferFiles(b_->Uid(), {a_->dir.filePath(QStringLiteral("missing.txt"))});
    EXPECT_FALSE(sending->isVisible());
    EXPECT_FALSE(a_->frontend.dialogs.empty());
}

}  // namespace
