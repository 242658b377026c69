/*
 * Drives the message window for one contact against a headless workstation that runs inside the
 * test process, with coloured theme pictures and a recording link opener. Each test gets a fresh
 * workstation on a free loopback port, with these chat forms set as the session's message window
 * views and contact B placed in the list. Form() opens the window on first use at its design size.
 * Lines from B are fed straight to the session's dispatcher through Report. The tests check
 * anchored layout, the send key, the length limit, pasting, delivery marks, typing, link handling,
 * quoting, plain nick display, Escape, layout retyping and picture decoding.
 */
#include "base/Cp1251.h"
#include "messaging/ActionPanel.h"
#include "messaging/ChatForm.h"
#include "messaging/ChatForms.h"
#include "messaging/ConversationView.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageInput.h"
#include "messaging/MessageText.h"
#include "profiles/PictureCheck.h"
#include "support/ColouredPictures.h"
#include "support/Pictures.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QToolButton>

using namespace kestrava;
using test::tRecordingOpener;
using test::tWorkstation;
using test::WaitFor;

namespace {

// Walks every block and every fragment in document order and collects the names of image
// fragments. The delivery-mark and paste tests compare these lists.
QStringList ImageNames(const QTextDocument& document)
{
    QStringList names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) names << it.fragment().charFormat().toImageFormat().name();
    return names;
}

class tChatFormTest : public ::testing::Test {
protected:
    // Resetting a_ here destroys the workstation before the fixture's destructor runs, so the
    // forms, opener and pictures are still alive while the session ends.
    void TearDown() override { a_.reset(); }
    void SetUp() override
    {
        // The workstation listens on a free loopback port, so parallel runs do not collide.
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = test::FreeLoopbackPort(3)});
        forms_ = std::make_unique<tChatForms>(A(), pictures_, nullptr);
        forms_->SetLinkOpener(&opener_);
        A().MessageWindows().SetViews(forms_.get());
        // B's nick carries markup so that the last tests can check it is shown as plain text.
        A().Contacts().PlaceContact(kUidB, "<b>Boris</b>", "Office", "127.0.0.3", true, "General");
    }

    tSession& A() { return *a_->session; }
    tWindow4Contact& Window() { return *A().MessageWindows().WindowFor(kUidB); }
    // The window, shown at its design size.
    TChatForm& Form()
    {
        auto& form = dynamic_cast<TChatForm&>(Window().View());
        if (!form.isVisible()) {
            A().MessageWindows().OpenMessageWindow(kUidB, true);
            form.resize(TChatForm::kDesignSize);
            QApplication::processEvents();
        }
        return form;
    }
    QString InputText() { return Form().Input().toPlainText(); }
    // Builds "ownUid:id:uidB:command" as if it came from B at 127.0.0.3. For example, Report(5,
    // "Ok") gives "<own uid>:5:40000003:Ok".
    void Report(int32_t id, const QByteArray& command)
    {
        A().Dispatcher().DispatchNetMessage(QByteArray::number(A().OwnUid()) + ':' + QByteArray::number(id) + ':' +
                                                QByteArray::number(kUidB) + ':' + command,
                                            "127.0.0.3");
    }

    static constexpr int32_t kUidB = 40000003;
    // What the windows use outlives the session that owns them.
    test::tColouredPictures pictures_;
    std::unique_ptr<tChatForms> forms_;
    tRecordingOpener opener_;
    std::unique_ptr<tWorkstation> a_;
};

}  // namespace

TEST_F(tChatFormTest, ControlsFollowTheirAnchorsAndTheCompactLayoutComesBackExactly)
{
    TChatForm& form = Form();
    QWidget& view = form.View();
    QWidget& input = form.Input();
    EXPECT_EQ(view.geometry(), QRect(3, 37, 341, 153));
    EXPECT_EQ(input.geometry(), QRect(3, 231, 341, 79));
    EXPECT_EQ(form.SendButton().geometry(), QRect(312, 7, 97, 25));

    // Growing by 100 x 50 moves every edge anchored to the right or bottom: the view goes from 341
    // x 153 to 441 x 203, the input from y 231 to 281, and the send button from x 312 to 412.
    form.resize(TChatForm::kDesignSize + QSize(100, 50));
    EXPECT_EQ(view.geometry(), QRect(3, 37, 441, 203)) << "anchored on all four sides";
    EXPECT_EQ(input.geometry(), QRect(3, 281, 441, 79)) << "left, right and bottom";
    EXPECT_EQ(form.SendButton().geometry(), QRect(412, 7, 97, 25)) << "right and bottom of the panel";
    EXPECT_EQ(form.Button("zButtonClearDialog")->pos(), QPoint(451, 248));
    EXPECT_EQ(form.Button("zButtonAboutContact")->pos(), QPoint(487, 7));

    const QRect viewBefore = view.geometry(), inputBefore = input.geometry();
    // Compact mode hides both photo frames and widens the view and input by 74.
    form.ButtonCompactWindowClick();
    EXPECT_TRUE(Window().Compact());
    EXPECT_EQ(view.width(), viewBefore.width() + 74);
    EXPECT_EQ(input.width(), inputBefore.width() + 74);
    EXPECT_TRUE(form.ContactPhoto().parentWidget()->isHidden());
    EXPECT_TRUE(form.OwnPhoto().parentWidget()->isHidden());
    // Resizing while compact, then leaving compact mode, must give back exactly the geometry from
    // before it.
    form.resize(TChatForm::kDesignSize + QSize(30, 0));
    form.resize(TChatForm::kDesignSize + QSize(100, 50));
    form.ButtonCompactWindowClick();
    EXPECT_EQ(view.geometry(), viewBefore);
    EXPECT_EQ(input.geometry(), inputBefore);
    EXPECT_FALSE(form.ContactPhoto().parentWidget()->isHidden());
}

TEST_F(tChatFormTest, TheSendKeyFollowsTheSetting)
{
    // With setting 0, only Ctrl+Enter sends; with setting 1, only a bare Enter sends.
    const struct {
        int sendWithKey;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    } cases[] = {{0, Qt::NoModifier, false},
                 {0, Qt::ControlModifier, true},
                 {1, Qt::NoModifier, true},
                 {1, Qt::ShiftModifier, false},
                 {1, Qt::ControlModifier, false}};
    QSignalSpy sent(&A().MessageWindows(), &tMessageWindows::messageSent);
    for (const auto& c : cases) {
        A().Settings().SendWithKey = uint8_t(c.sendWithKey);
        // Both the stored setting and the input's own copy are changed, so each case sees the
        // setting it names.
        Form().Input().SetSendWithKey(c.sendWithKey);
        Form().Input().clear();
        sent.clear();
        QTest::keyClicks(&Form().Input(), "abc");
        QTest::keyClick(&Form().Input(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(sent.count(), c.sends ? 1 : 0) << c.sendWithKey << " " << c.modifiers;
        if (c.sends) {
            // The signal's third argument holds the sent text as bytes.
            EXPECT_EQ(sent[0][2].toByteArray(), QByteArray("abc"));
            EXPECT_TRUE(InputText().isEmpty());
            // After sending, the character counter returns to 0.
            EXPECT_EQ(Form().Counter().text(), QStringLiteral("0"));
            EXPECT_TRUE(Form().SendButton().isEnabled());
        } else {
            // Enter breaks the line; Ctrl+Enter does nothing.
            EXPECT_EQ(InputText(),
                      c.modifiers == Qt::ControlModifier ? QStringLiteral("abc") : QStringLiteral("abc\n"));
        }
    }
    EXPECT_FALSE(A().MessageWindows().LastKeyTime().isNull()) << "typing counts as activity";
}

TEST_F(tChatFormTest, ATextTooLongStaysInTheBoxWithAWarning)
{
    // One character over kMaxMessageTextBytes.
    Form().Input().setPlainText(QString(kMaxMessageTextBytes + 1, u'ж'));
    Form().SendButton().click();
    // The refused text stays whole in the box, nothing is queued, and the counter shows its full
    // length.
    EXPECT_EQ(InputText().size(), kMaxMessageTextBytes + 1);
    ASSERT_EQ(a_->frontend.dialogs.size(), 1u);
    EXPECT_EQ(a_->frontend.dialogs[0].kind, tDialogKind::Warning);
    EXPECT_TRUE(a_->frontend.dialogs[0].text.contains(QStringLiteral("9175")));
    EXPECT_TRUE(A().Outbox().Shared().MessageQueue.IsEmpty());
    EXPECT_EQ(Form().Counter().text(), QString::number(kMaxMessageTextBytes + 1));
}

TEST_F(tChatFormTest, PastedTextArrivesPlainAndCounted)
{
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b><img src=\"x.png\">"));
    data->setText(QStringLiteral("one\ttwo\x01\nthree"));
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&Form().Input(), Qt::Key_V, Qt::ControlModifier);
    // The HTML and the image are ignored. The tab becomes a blank and the \x01 is dropped, giving
    // "one two" (7) + line break (1) + "three" (5) = 13 characters, as the counter shows.
    EXPECT_EQ(InputText(), QStringLiteral("one two\nthree"));
    EXPECT_EQ(Form().Counter().text(), QStringLiteral("13"));
    EXPECT_TRUE(ImageNames(*Form().Input().document()).isEmpty());
}

TEST_F(tChatFormTest, DeliveryMarksReplaceTheHeadingsOfTheirOwnMessages)
{
    Form().Input().setPlainText(QStringLiteral("first"));
    Form().SendTypedMessage(false);
    // The message id is the second field of the queued line.
    const int32_t first = A().Outbox().Shared().MessageQueue.Snapshot().back().line.split(':')[1].toInt();
    Form().Input().setPlainText(QStringLiteral("second"));
    Form().SendTypedMessage(false);
    const int32_t second = A().Outbox().Shared().MessageQueue.Snapshot().back().line.split(':')[1].toInt();
    // The reports arrive in reverse order, yet the marks follow the messages: delivered for the
    // first and banned for the second (TextIsSpam).
    Report(second, "TextIsSpam:0");
    Report(first, "Ok");
    // Each mark shows once its message's own history record is on disk.
    const QStringList marks({"picture:zMessageDelivered", "picture:zMessageBanned"});
    WaitFor([&] { return ImageNames(*Form().View().document()) == marks; });
    EXPECT_EQ(ImageNames(*Form().View().document()), marks);
}

TEST_F(tChatFormTest, TheContactsTypingIsAnimatedInTheActionPanel)
{
    Form();
    Report(12345678, "Typing");
    ASSERT_TRUE(WaitFor([&] { return !Form().ActionPanel().Text().isEmpty(); }));
    EXPECT_EQ(Form().ActionPanel().Text(), A().MessageWindows().TypingText());
    // The animation ends once the clock's milliseconds are far from the last key press.
    a_->clock->Set(a_->clock->Now().addMSecs(500));
    ASSERT_TRUE(WaitFor([&] { return !Window().TypingAnimationRunning(); }));
    EXPECT_TRUE(Form().ActionPanel().Text().isEmpty());
}

TEST_F(tChatFormTest, LinksOpenOnlyThroughThePolicy)
{
    Form().OpenLink(QStringLiteral("www.example.org/a"));
    Form().OpenLink(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(opener_.opened, QStringList{"http://www.example.org/a"});
    ASSERT_EQ(a_->frontend.dialogs.size(), 1u);
    EXPECT_EQ(a_->frontend.dialogs[0].kind, tDialogKind::Information);

    // A click on a link in the conversation goes the same way.
    AppendMessage(Form().Conversation(), tHeadingKind::Contact, "x", A().Clock().Now(), "\x02http://a.b/c\x02", {});
    QSignalSpy clicked(&Form().View(), &TConversationView::LinkClicked);
    // Emitting the view's signal directly takes the same path as a click; the last opened link
    // must be that one.
    emit Form().View().LinkClicked(QStringLiteral("http://a.b/c"));
    EXPECT_EQ(opener_.opened.last(), QStringLiteral("http://a.b/c"));
}

TEST_F(tChatFormTest, QuotingTakesTheLastMessageOrTheSelectionIntoTheBox)
{
    Form().ButtonQuotationClick();
    EXPECT_TRUE(InputText().isEmpty()) << "nothing to quote";
    // The \x1f separator splits the source into items, each quoted on its own "> " line. The
    // smiley between the \x01 marks is left out and the link markers are removed, as the expected
    // text shows.
    Window().SetQuoteSource(
        "\x01:)\x01 see \x02http://a.b/c\x02\x1f"
        "bye");
    Form().Input().setPlainText(QStringLiteral("so"));
    Form().ButtonQuotationClick();
    // The quote is appended right after the existing text, with no line break between them.
    EXPECT_EQ(InputText(), QStringLiteral("so>  see http://a.b/c\n> bye\n"));

    Form().Input().clear();
    AppendMessage(Form().Conversation(), tHeadingKind::Contact, "Ivan", A().Clock().Now(), "one\x1ftwo", {});
    QTextCursor cursor(Form().View().document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::PreviousBlock);
    // The selection runs from the start of the last block one character forward; quoting takes the
    // touched item whole.
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.setPosition(cursor.position() + 1, QTextCursor::KeepAnchor);
    Form().View().setTextCursor(cursor);
    Form().QuoteSelection();
    EXPECT_EQ(InputText(), QStringLiteral("> \n> two")) << "the item touched is taken whole";

    const std::unique_ptr<QMenu> menu = Form().ConversationMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    // Only these four of the menu's five actions are checked.
    for (int i : {0, 1, 2, 4}) EXPECT_TRUE(menu->actions()[i]->isEnabled()) << i;
}

TEST_F(tChatFormTest, PeerNamesAreShownAsTheyAreNeverAsMarkup)
{
    auto& made = dynamic_cast<TChatForm&>(Window().View());
    // Until the window is activated, its title has a leading blank.
    EXPECT_EQ(made.windowTitle(), QStringLiteral(" <b>Boris</b>")) << "a blank before it until activated";
    TChatForm& form = Form();
    form.ActivationRefresh();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("<b>Boris</b>"));
    // The nick label uses Qt::PlainText, so the tags are shown as they are.
    EXPECT_EQ(form.NickPanel().textFormat(), Qt::PlainText);
    EXPECT_EQ(form.NickPanel().text(), QStringLiteral("<b>Boris</b>"));
    EXPECT_TRUE(form.CloseButton().isEnabled());
}

TEST_F(tChatFormTest, EscapeHidesTheWindowAndDropsItsConnection)
{
    Form();
    ASSERT_NE(A().Outbox().WindowConnection(kUidB), nullptr);
    QTest::keyClick(&Form().Input(), Qt::Key_Escape);
    EXPECT_FALSE(Window().View().IsShown());
    // Escape both hides the window and removes its connection from the outbox.
    EXPECT_EQ(A().Outbox().WindowConnection(kUidB), nullptr);
    Form();
    EXPECT_TRUE(Window().View().IsShown()) << "the same window comes back";
}

TEST_F(tChatFormTest, CtrlBackspaceRetypesTheTextInTheOtherLayoutAndLeavesLinks)
{
    QDir().mkpath(A().Folders().LanguagesFolder());
    QFile file(A().Folders().LanguageFile(QStringLiteral("Russian.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The language file gives two rows of keys that are matched by position, written in Cp1251;
    // ReadSettings loads it.
    file.write(
        ToCp1251(QStringLiteral("[MessagesWindow]\r\n"
                                "NativeKeyboardLayout=йцукенгшщзхъфывапролджэячсмитьбю.\r\n"
                                "AlternativeKeyboardLayout=qwertyuiop[]asdfghjkl;'zxcvbnm,./\r\n")));
    file.close();
    A().ReadSettings();

    // Each letter maps by its place in the rows: "g" is at index 16 in the alternative row, where
    // the native row has "п", so "ghbdtn" becomes "привет".
    QTest::keyClicks(&Form().Input(), "ghbdtn");
    Form().Input().InsertLink(QStringLiteral("http://ya.ru"));
    QTest::keyClicks(&Form().Input(), "vbh");
    // The inserted link is kept as it is, and a second Ctrl+Backspace turns the text back.
    QTest::keyClick(&Form().Input(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(InputText(), QStringLiteral("привет http://ya.ru мир"));
    QTest::keyClick(&Form().Input(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(InputText(), QStringLiteral("ghbdtn http://ya.ru vbh")) << "and back";
}

// The contact's picture is decoded at the size it is shown at: whole, a
// picture of 4096 x 4096 pixels would take 64 MB, more than the decoder is
// allowed here, and the window would show the stand-in instead.
TEST_F(tChatFormTest, TheContactsPictureIsDecodedAtTheSizeShown)
{
    TChatForm& form = Form();
    const QString photo = Window().PhotoFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(photo).path()));
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::PngOf(QSize(4096, 4096), Qt::darkRed));
    }
    // The picture check sets the process's limit once; it must not undo ours.
    IsSoundPicture(photo, SmallPictureLimits());
    const int limit = QImageReader::allocationLimit();
    // Qt counts the allocation limit in megabytes. Only 16 is allowed during the refresh, and the
    // old limit is put back right afterwards.
    QImageReader::setAllocationLimit(16);
    form.ActivationRefresh();
    QImageReader::setAllocationLimit(limit);
    const QImage shown = form.ContactPhoto().pixmap().toImage();
    // The picture is decoded at its 64 x 64 display size, and its centre pixel keeps the red it
    // was drawn in.
    EXPECT_EQ(shown.size(), QSize(64, 64));
    EXPECT_EQ(shown.pixelColor(32, 32), QColor(Qt::darkRed));
}
