/*
 * Tests the message input box by driving it with simulated keys, pastes and insert calls, then
 * checking its text, its document and the bytes that ComposeMessageText builds from its items.
 * Each test gets a fresh fixture holding the box, the pictures it draws smileys from, and a smiley
 * table where code 101 is ":)". The expected bytes show the encoding: lines are joined by \x1f,
 * links are wrapped in \x02, and smileys are wrapped in \x01.
 */
#include "messaging/ConversationView.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageInput.h"
#include "support/ColouredPictures.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace kestrava;
using test::tColouredPictures;

namespace {

// Types any text, a key press per character (a surrogate pair is one).
void TypeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by its low half is sent as one two-unit event, so an emoji
        // reaches the box as a single character and not as two broken halves.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

class tMessageInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only code 101 is registered, so InsertSmiley(999) later has nothing to insert.
        smileys.Set(101, ":)");
        input.resize(340, 80);
        input.show();
        input.setFocus();
    }

    QByteArray Compose(bool byKeyboard) const
    {
        return ComposeMessageText(input.Items(), byKeyboard, DefaultUrlPrefixes(), smileys);
    }

    void Paste(QMimeData* data)
    {
        // The clipboard takes ownership of the mime data, which is why the tests allocate it with
        // new and never delete it.
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
    }

    tColouredPictures pictures;
    tSmileyCodes smileys;
    TMessageInput input{pictures};
};

}  // namespace

TEST_F(tMessageInputTest, PastesPlainTextWithoutControlCharacters)
{
    QTest::keyClicks(&input, "x");
    auto* data = new QMimeData;
    // The text holds a tab, two control characters and a CR LF pair; the expected result shows the
    // tab turned into a space, the control characters dropped and CR LF folded into one newline.
    data->setText(
        QStringLiteral("a\tb\x01"
                       "c\x1f\r\nd"));
    // The HTML carries bold and an image from a local path, and the checks below prove that only
    // the plain text was pasted.
    data->setHtml(QStringLiteral("<b>bold</b><img src=\"/etc/x.png\">"));
    Paste(data);
    EXPECT_EQ(input.toPlainText(), QStringLiteral("xa bc\nd"));
    // The newline from the paste is composed as the line separator \x1f, just as a typed Return
    // is.
    EXPECT_EQ(Compose(false),
              "xa bc\x1f"
              "d");
    EXPECT_FALSE(input.toHtml().contains(QStringLiteral("<img"))) << "no picture came with the paste";
    EXPECT_FALSE(input.document()->toHtml().contains(QStringLiteral("font-weight:700")));
}

TEST_F(tMessageInputTest, AClipboardWithoutTextPastesNothing)
{
    auto* data = new QMimeData;
    // The clipboard holds only an image, with no text, so the box must stay empty and must refuse
    // to paste.
    data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    Paste(data);
    EXPECT_TRUE(input.document()->isEmpty());
    EXPECT_FALSE(input.canPaste());
}

TEST_F(tMessageInputTest, SendsOnTheConfiguredKey)
{
    QSignalSpy send(&input, &TMessageInput::SendRequested);
    struct tCase {
        int mode;
        Qt::KeyboardModifiers modifiers;
        bool sends;
        QString left;  // what the box holds after "ab" and the key
    };
    // In mode 0, Return adds a paragraph (U+2029) and Ctrl+Return sends. In mode 1, Return sends,
    // Shift+Return adds a line break (U+2028), and Ctrl+Return does neither. Sending does not
    // clear the box, so the sends-true cases still hold "ab".
    const std::vector<tCase> cases = {
        {0, Qt::NoModifier, false, QStringLiteral("ab\u2029")},
        {0, Qt::ControlModifier, true, "ab"},
        {1, Qt::NoModifier, true, "ab"},
        {1, Qt::ControlModifier, false, "ab"},
        {1, Qt::ShiftModifier, false, QStringLiteral("ab\u2028")},
    };
    for (const tCase& c : cases) {
        input.clear();
        send.clear();
        input.SetSendWithKey(c.mode);
        QTest::keyClicks(&input, "ab");
        QTest::keyClick(&input, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(send.count(), c.sends ? 1 : 0) << c.mode << " " << int(c.modifiers);
        EXPECT_EQ(input.document()->toRawText(), c.left) << c.mode << " " << int(c.modifiers);
    }
}

TEST_F(tMessageInputTest, TypedLinesLinksAndSmileysBecomeTheMessageText)
{
    QTest::keyClicks(&input, "see");
    // A link is inserted with a space on each side, which gives "see " and " now" around the
    // \x02-wrapped link.
    input.InsertLink(QStringLiteral("file://\\\\srv\\public\\plan.odt"));
    QTest::keyClicks(&input, "now");
    input.InsertSmiley(101);
    input.InsertSmiley(101);
    input.InsertSmiley(999);  // not a smiley: nothing
    QTest::keyClick(&input, Qt::Key_Return);
    // Typed text that starts with a default URL prefix is also composed as a \x02-wrapped link.
    QTest::keyClicks(&input, "http://a.ru");
    QTest::keyClick(&input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&input, "end");
    // The two trailing Returns make empty last lines, which the expected bytes show are dropped.
    QTest::keyClick(&input, Qt::Key_Return);
    QTest::keyClick(&input, Qt::Key_Return);
    EXPECT_EQ(Compose(true),
              "see \x02"
              "file://\\\\srv\\public\\plan.odt\x02 now\x01:)\x01\x01:)\x01\x1f\x02http://a.ru\x02\x1f"
              "end");
    // The box resolves a smiley code as an image resource, but a file path yields nothing, so a
    // path cannot load a local picture.
    EXPECT_EQ(input.loadResource(QTextDocument::ImageResource, QUrl("101")).isNull(), false);
    EXPECT_TRUE(input.loadResource(QTextDocument::ImageResource, QUrl("/etc/x.png")).isNull());
}

TEST_F(tMessageInputTest, TheEchoShowsTheQuestionMarksTheReceiverSees)
{
    TypeText(&input, QStringLiteral("Привет 😀 日本"));
    const QByteArray sent = Compose(true);
    // The emoji composes to one '?' and each of the two CJK characters to one '?', because they
    // fall outside the byte encoding.
    EXPECT_EQ(sent, "\xcf\xf0\xe8\xe2\xe5\xf2 ? ??");
    TConversationView view(pictures, nullptr);
    AppendMessage(view.Items(), tHeadingKind::Own, "me", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), sent, smileys);
    // Echoing the sent bytes into a conversation view shows the same question marks the receiver
    // gets.
    EXPECT_TRUE(view.document()->toPlainText().contains(QStringLiteral("\nПривет ? ??\n")));
}

TEST_F(tMessageInputTest, OnlyEmptyLinesSendNothing)
{
    // Three Returns leave only empty lines, and both compose modes turn these into an empty
    // message.
    for (int i = 0; i < 3; ++i) QTest::keyClick(&input, Qt::Key_Return);
    EXPECT_EQ(Compose(true), "");
    EXPECT_EQ(Compose(false), "");
}
