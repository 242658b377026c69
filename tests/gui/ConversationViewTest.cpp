/*
 * Checks how TConversationView turns message items into its QTextDocument. RenderMessageText,
 * AppendMessage and the status helpers write through the view's item sink, and the tests read the
 * document back with Fragments, ImageNames and FormatAt. The tests cover several rules: markup
 * from a peer is shown as text, only pictures the program registered load as resources, and each
 * link item keeps its own target and reports it through LinkClicked. A whole message is one
 * document change, and each style sets its paragraph format. The free tests check the style table,
 * PlainToolTip and tAnimationPool, which shares one QMovie per animated picture among the views
 * and runs it only while a view showing it is visible.
 */
#include "messaging/AnimationPool.h"
#include "messaging/ConversationView.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageRender.h"
#include "messaging/MessageTextStyles.h"
#include "messaging/StatusBlock.h"
#include "messaging/TextFormats.h"
#include "support/ColouredPictures.h"

#include <gtest/gtest.h>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QToolTip>

using namespace kestrava;
using test::tColouredPictures;

namespace {

// A fixed moment, so the heading text the style test expects does not depend on the clock.
const QDateTime kNoon(QDate(2024, 5, 6), QTime(12, 0, 0));

// Every fragment of the document: (text, image name or "").
std::vector<std::pair<QString, QString>> Fragments(const QTextDocument& document)
{
    // Goes through every block and every fragment in order. An image fragment carries its resource
    // name, and a text fragment carries an empty name.
    std::vector<std::pair<QString, QString>> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            out.emplace_back(it.fragment().text(), format.isImageFormat() ? format.toImageFormat().name() : QString());
        }
    return out;
}

// The names of the image fragments, in document order.
QStringList ImageNames(const QTextDocument& document)
{
    QStringList names;
    for (const auto& [text, image] : Fragments(document))
        if (!image.isEmpty()) names << image;
    return names;
}

// QTextCursor::charFormat gives the format of the character before the cursor, so adding one reads
// the character at position. The const_cast is needed only because QTextCursor takes a non-const
// document; the cursor only reads.
QTextCharFormat FormatAt(const QTextDocument& document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

class tConversationViewTest : public ::testing::Test {
protected:
    tColouredPictures pictures;
    // Declared after pictures, so the pictures outlive the view. There is no animation pool, so
    // every picture is still.
    TConversationView view{pictures, nullptr};
};

}  // namespace

TEST_F(tConversationViewTest, PeerMarkupIsShownAsTextAndLoadsNothing)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("p.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    // Markup and local file references, both in plain text and inside the link markers; none of it
    // may be read as HTML or load anything.
    const QByteArray hostile = "<img src=\"" + picture.toUtf8() + "\"><a href=\"file:///etc\">x</a><b>&lt;</b>\x02" +
                               "<img src=\"" + picture.toUtf8() + "\">\x02";
    AppendMessage(view.Items(), tHeadingKind::Contact, "<i>Ivan</i>", kNoon, hostile, {});
    const QString shown = view.document()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("<i>Ivan</i>")));
    // Everything before the first link marker appears exactly as sent, tags and entities included.
    EXPECT_TRUE(shown.contains(QString::fromUtf8(hostile.left(hostile.indexOf('\x02')))));
    EXPECT_TRUE(shown.contains(QStringLiteral("<img src=\"") + picture + QStringLiteral("\">")));
    // The only picture is the heading's, which the program registered.
    EXPECT_EQ(ImageNames(*view.document()), QStringList({"picture:zContactSent"}));
    // Showing the view and processing events gives it the chance to ask for resources, which is
    // when anything that slipped through would load.
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    // A local file URL, a bare path, and a registered name asked for as a style sheet all load
    // nothing. Only the picture: image resource loads.
    EXPECT_TRUE(view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isNull());
    EXPECT_TRUE(view.loadResource(QTextDocument::ImageResource, QUrl(picture)).isNull());
    EXPECT_TRUE(view.loadResource(QTextDocument::StyleSheetResource, QUrl("picture:zContactSent")).isNull());
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl("picture:zContactSent")).isNull());
}

TEST_F(tConversationViewTest, HintsAreEscapedAndLinksKeepTheirTarget)
{
    tSmileyCodes smileys;
    smileys.Set(101, "<b>:)</b>");
    // Renders three items: the smiley, the blank, and a link to a share path that contains a
    // space.
    RenderMessageText(view.Items(), "\x01<b>:)</b>\x01 \x02\\\\srv\\share\\a b\x02", smileys);
    const tDocumentItemSink& items = view.Document();
    const QTextCharFormat smiley = FormatAt(*view.document(), items.ItemPosition(0));
    ASSERT_TRUE(smiley.isImageFormat());
    EXPECT_EQ(smiley.toImageFormat().name(), "picture:101");
    // The smiley's code is escaped and wrapped in a paragraph, so the tooltip shows the tags as
    // text.
    EXPECT_EQ(smiley.toolTip(), QStringLiteral("<p>&lt;b&gt;:)&lt;/b&gt;</p>"));
    // Hovering shows the code as it is.
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    QTextCursor after(view.document());
    after.setPosition(items.ItemPosition(0) + 1);
    // Four pixels left of the caret after the smiley, which puts the point over the smiley image.
    const QPoint point = view.cursorRect(after).center() - QPoint(4, 0);
    QHelpEvent hover(QEvent::ToolTip, point, view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view.viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<p>&lt;b&gt;:)&lt;/b&gt;</p>"));
    QToolTip::hideText();
    const int at = items.ItemPosition(2);
    const QTextCharFormat link = FormatAt(*view.document(), at);
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.foreground().color(), QColor(0, 0, 128));
    EXPECT_TRUE(link.fontUnderline());
    // The target has 15 characters, so at through at + 14 belong to the link and at + 15 is the
    // first position after it.
    EXPECT_EQ(items.LinkTargetAt(at), QStringLiteral("\\\\srv\\share\\a b"));
    EXPECT_EQ(items.LinkTargetAt(at + 14), QStringLiteral("\\\\srv\\share\\a b"));
    EXPECT_TRUE(items.LinkTargetAt(at + 15).isEmpty()) << "after the link";
    EXPECT_TRUE(items.LinkTargetAt(at - 1).isEmpty()) << "the blank before it";
    EXPECT_TRUE(items.LinkTargetAt(0).isEmpty()) << "the smiley";
}

TEST_F(tConversationViewTest, ClickingALinkReportsItsTargetAndGoesNowhere)
{
    view.resize(400, 300);
    view.show();
    // Two links side by side share a format: the click tells them apart.
    RenderMessageText(view.Items(), "go \x02http://intranet/wiki\x02\x02\\\\srv\\share\x02", {});
    QApplication::processEvents();
    QSignalSpy clicked(&view, &TConversationView::LinkClicked);
    auto clickAt = [&](int position) {
        QTextCursor at(view.document());
        at.setPosition(position);
        const QRect caret = view.cursorRect(at);
        // Just right of the caret: inside the character that follows it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(caret.right() + 2, caret.center().y()));
    };
    const tDocumentItemSink& items = view.Document();
    clickAt(items.ItemPosition(1) + 3);
    // The first link's target has 20 characters, so +19 is its last one.
    clickAt(items.ItemPosition(1) + 19);  // its last letter
    clickAt(items.ItemPosition(2));       // the first letter of the next link
    clickAt(1);                           // plain text
    // Three clicks on links give three signals, and the click on plain text gives none.
    ASSERT_EQ(clicked.count(), 3);
    EXPECT_EQ(clicked[0].front().toString(), QStringLiteral("http://intranet/wiki"));
    EXPECT_EQ(clicked[1].front().toString(), QStringLiteral("http://intranet/wiki"));
    EXPECT_EQ(clicked[2].front().toString(), QStringLiteral("\\\\srv\\share"));
    // An empty source shows the view did not navigate anywhere on the clicks.
    EXPECT_TRUE(view.source().isEmpty());
    EXPECT_TRUE(view.document()->toPlainText().startsWith(QStringLiteral("go http://intranet/wiki\\\\srv")));
}

TEST_F(tConversationViewTest, AMessageIsOneChangeOfTheDocument)
{
    RenderMessageText(view.Items(), "earlier", {});
    // Connected after the earlier text, so only the message's own changes are counted.
    QSignalSpy changes(view.document(), &QTextDocument::contentsChange);
    tSmileyCodes smileys;
    smileys.Set(101, "s");
    // Each repetition gives two items, a smiley and a link, hence 2 × 1146 = 2292 in the expected
    // count.
    AppendMessage(view.Items(), tHeadingKind::Contact, "Ivan", kNoon,
                  QByteArray("\x01s\x01\x02"
                             "ab\x02")
                      .repeated(1146),
                  smileys);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(view.Items().ItemCount(), 2 + 3 + 2292 + 1);
}

TEST_F(tConversationViewTest, ItemsOpenParagraphsInTheirStyles)
{
    AppendMessage(view.Items(), tHeadingKind::Own, "me", kNoon,
                  "a\x1f"
                  "b",
                  {});
    QStringList blocks;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) blocks << block.text();
    EXPECT_EQ(blocks,
              QStringList({QChar(QChar::ObjectReplacementCharacter) + QStringLiteral(" me (12:00:00 6/05/2024)"), "a",
                           "b", ""}));
    // Item 1 is the name in the heading, after the picture item.
    const QTextCharFormat heading = FormatAt(*view.document(), view.Document().ItemPosition(1));
    EXPECT_EQ(heading.foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(int(heading.fontPointSize()), 8);
    // The spacing line is an empty paragraph of the 15-point bold style.
    const QTextBlock spacing = view.document()->lastBlock();
    EXPECT_EQ(int(spacing.charFormat().fontPointSize()), 15);
    EXPECT_EQ(spacing.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(tConversationViewTest, DeliveryMarkSeparatorAndClear)
{
    const int first = AppendMessage(view.Items(), tHeadingKind::Own, "me", kNoon, "one", {});
    const int second = AppendMessage(view.Items(), tHeadingKind::Own, "me", kNoon, "two", {});
    // ReplacePicture is given the index that AppendMessage returned for each message.
    view.Items().ReplacePicture(first, kBannedPicture);
    view.Items().ReplacePicture(second, kDeliveredPicture);
    view.Items().ReplacePicture(second + 1, kDeliveredPicture);  // a text: unchanged
    // The first message's picture becomes the banned one and the second's the delivered one. The
    // replacement aimed at the text item changed nothing.
    EXPECT_EQ(ImageNames(*view.document()), QStringList({"picture:zMessageBanned", "picture:zMessageDelivered"}));
    EXPECT_TRUE(view.document()->toPlainText().contains(QStringLiteral("two")));

    const int blocks = view.document()->blockCount();
    AppendStatusSeparator(view.Items());
    view.Items().AddText("away", tTextStyle::Heading4Phrase1, false);  // the separator's line takes no text
    // Together the separator and the text add one block: the separator's line stays empty with an
    // orange background, and "away" comes after it.
    EXPECT_EQ(view.document()->blockCount(), blocks + 1);
    const QTextBlock line = view.document()->lastBlock().previous();
    EXPECT_EQ(line.text(), QString());
    EXPECT_EQ(line.blockFormat().background().color(), QColor(255, 165, 0));
    EXPECT_EQ(view.document()->lastBlock().text(), "away");

    // Clear empties both the item list and the document.
    view.Items().Clear();
    EXPECT_EQ(view.Items().ItemCount(), 0);
    EXPECT_TRUE(view.document()->isEmpty());
    AppendMessage(view.Items(), tHeadingKind::Own, "me", kNoon, "again", {});
    // A new own message shows the default sent picture, and its first paragraph carries no
    // background left over from the separator.
    EXPECT_EQ(ImageNames(*view.document()), QStringList({"picture:zIsent"}));
    EXPECT_EQ(view.document()->firstBlock().blockFormat().background().style(), Qt::NoBrush);
}

TEST_F(tConversationViewTest, StatusStripAndMissingPictures)
{
    // This picture is made missing from the theme, to see what the heading shows in its place.
    pictures.missing = QStringLiteral("zContactSent");
    view.Items().AddStatusStrip(3, 4);
    view.Items().AddStatusStrip(3, 0);
    AppendHeading(view.Items(), tHeadingKind::Contact, "Ivan", kNoon);
    EXPECT_EQ(ImageNames(*view.document()), QStringList({"strip:3:4", "strip:3:0", "picture:zContactSent"}));
    const QImage wide =
        qvariant_cast<QPixmap>(view.loadResource(QTextDocument::ImageResource, QUrl("strip:3:4"))).toImage();
    const QImage narrow =
        qvariant_cast<QPixmap>(view.loadResource(QTextDocument::ImageResource, QUrl("strip:3:0"))).toImage();
    // A strip with a second status is 38 pixels wide, and one with 0 is 19, both 16 pixels tall.
    EXPECT_EQ(wide.size(), QSize(38, 16));
    EXPECT_EQ(narrow.size(), QSize(19, 16));
    // In the wide strip, x 0 has the first status's colour, x 17 is transparent, and x 20 has the
    // second status's colour.
    EXPECT_EQ(wide.pixel(0, 0), tColouredPictures::ColourOf("status3").rgba());
    EXPECT_EQ(wide.pixelColor(17, 0).alpha(), 0);
    EXPECT_EQ(wide.pixel(20, 0), tColouredPictures::ColourOf("status4").rgba());
    // A picture the theme lacks still takes its place, empty.
    const QImage missing =
        qvariant_cast<QPixmap>(view.loadResource(QTextDocument::ImageResource, QUrl("picture:zContactSent"))).toImage();
    EXPECT_EQ(missing.size(), QSize(16, 16));
    EXPECT_EQ(missing.pixelColor(0, 0).alpha(), 0);
}

TEST(MessageTextStyles, AskForTahomaWithFallbacks)
{
    const QFont font = MessageCharFormat(tTextStyle::NormalText).font();
    // Tahoma is asked for first, with two fallbacks for systems without it.
    EXPECT_EQ(font.families(), QStringList({"Tahoma", "DejaVu Sans", "Liberation Sans"}));
    EXPECT_EQ(font.pointSize(), 9);
    // Each entry of the style table must match the format made from it in size and boldness, and
    // in colour where the entry sets one. No style is italic.
    for (int i = 0; i < kTextStyleCount; ++i) {
        const tTextStyleSpec& style = MessageTextStyles[i];
        const QTextCharFormat format = MessageCharFormat(tTextStyle(i));
        EXPECT_EQ(int(format.fontPointSize()), style.pointSize) << style.name;
        EXPECT_EQ(format.fontWeight() == QFont::Bold, style.bold) << style.name;
        EXPECT_FALSE(format.fontItalic()) << style.name;
        if (style.colour.set) {
            EXPECT_EQ(format.foreground().color(), QColor(style.colour.red, style.colour.green, style.colour.blue))
                << style.name;
        }
    }
    // What is drawn: one of the three where they are installed.
    const QString drawn = QFontInfo(font).family();
    EXPECT_TRUE(QStringList({"Tahoma", "DejaVu Sans", "Liberation Sans"}).contains(drawn)) << drawn.toStdString();
}

TEST(PlainToolTip, EscapesMarkup)
{
    // Angle brackets and the ampersand are escaped and the result is wrapped in a paragraph. An
    // empty string stays empty, with no paragraph.
    EXPECT_EQ(PlainToolTip(QStringLiteral("<img src=x>&")), QStringLiteral("<p>&lt;img src=x&gt;&amp;</p>"));
    EXPECT_EQ(PlainToolTip(QString()), QString());
}

namespace {

// Two frames, red then blue, 1 x 1.
const unsigned char kTwoFrames[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00,
    0x00, 0xff, 0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03,
    0x01, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00,
    0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x4c, 0x01, 0x00, 0x3b,
};

}  // namespace

TEST(AnimationPool, OnePlayerPerPictureRunningOnlyWhileSeen)
{
    QTemporaryDir dir;
    const QString gif = dir.filePath("s.gif");
    {
        QFile file(gif);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(kTwoFrames), sizeof kTwoFrames);
    }
    tColouredPictures pictures;
    // Only picture 101 has an animation, so 102 stays still.
    pictures.animations.insert("101", gif);
    tSmileyCodes smileys;
    smileys.Set(101, ":)");
    smileys.Set(102, ":(");
    tAnimationPool pool;
    // Both views share the pool. first is held by a unique_ptr so it can be destroyed partway
    // through the test.
    auto first = std::make_unique<TConversationView>(pictures, &pool);
    TConversationView second(pictures, &pool);
    for (TConversationView* view : {first.get(), &second})
        RenderMessageText(view->Items(), "\x01:)\x01\x01:)\x01\x01:(\x01", smileys);

    // One player serves all four 101 smileys across both views.
    QMovie* player = pool.Player("101");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(pool.Player("102"), nullptr) << "a still picture has no player";
    // Views that have not been shown yet do not start the player.
    EXPECT_NE(player->state(), QMovie::Running) << "hidden views";

    first->show();
    EXPECT_EQ(player->state(), QMovie::Running);
    second.show();
    first->hide();
    EXPECT_EQ(player->state(), QMovie::Running) << "one view still shows it";
    second.hide();
    EXPECT_EQ(player->state(), QMovie::Paused);

    // Each frame reaches every view's document.
    player->jumpToFrame(1);
    for (TConversationView* view : {first.get(), &second}) {
        const QImage frame =
            qvariant_cast<QPixmap>(view->document()->resource(QTextDocument::ImageResource, QUrl("picture:101")))
                .toImage();
        EXPECT_EQ(frame.pixel(0, 0), qRgb(0, 0, 255));
    }
    first->show();
    EXPECT_EQ(player->state(), QMovie::Running);
    // Destroying the only visible view must pause the player just as hiding it does.
    first.reset();  // a destroyed view no longer keeps it running
    EXPECT_EQ(player->state(), QMovie::Paused);
}
