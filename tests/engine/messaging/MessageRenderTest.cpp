/*
 * Checks how message text with its in-band markup is drawn, quoted, headed and followed by status
 * blocks. Each test draws into a tItemRecorder and compares its Lines(): each item shows its kind,
 * "new" when it starts a paragraph or "cont" when it continues one, and then its content, with a
 * style number on text items. Byte 0x1f breaks a paragraph, 0x02 encloses a link and 0x01 a smiley
 * code. Each rendering ends with a spacing line, and a status block replaces that line with a
 * separator.
 */
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "contacts/ContactTable.h"
#include "messaging/ItemRecorder.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageRender.h"
#include "messaging/MessageText.h"
#include "messaging/StatusBlock.h"
#include "net/WireLine.h"

#include <gtest/gtest.h>

using namespace kestrava;

namespace {

// A fresh recorder each time, so the result holds only this text's items and its closing spacing
// line.
QStringList Rendered(const QByteArray& text, const tSmileyCodes& smileys = {})
{
    tItemRecorder view;
    RenderMessageText(view, text, smileys);
    return view.Lines();
}

// ":)" is set under both 101 and 340; the rendering cases expect 101.
tSmileyCodes TwoSmileys()
{
    tSmileyCodes smileys;
    smileys.Set(101, ":)");
    smileys.Set(205, ":(");
    smileys.Set(340, ":)");  // a later duplicate never wins
    return smileys;
}

// The line RenderMessageText appends after each text, even an empty one; the cases add it to their
// expectations.
const QString kSpacing = QStringLiteral("text 5 new ");

}  // namespace

TEST(RenderMessageText, DrawsEachPieceAsItsItem)
{
    const tSmileyCodes smileys = TwoSmileys();
    struct tCase {
        const char* what;
        QByteArray text;
        QStringList lines;  // without the closing spacing line
    };
    // Control bytes inside a link or smiley field are stripped before use, and a field left empty
    // draws nothing; any other byte below 0x20 splits the text into separate items and is dropped.
    const std::vector<tCase> cases = {
        {"plain text", "abc", {"text 0 cont abc"}},
        {"empty text: only the spacing line", "", {}},
        {"paragraphs",
         "a\x1f"
         "b",
         {"text 0 cont a", "text 0 new ", "text 0 cont b"}},
        {"a leading break starts with an empty line",
         "\x1f"
         "a",
         {"text 0 new ", "text 0 cont a"}},
        {"link", "see \x02http://x.ru\x02 now", {"text 0 cont see ", "link cont http://x.ru", "text 0 cont  now"}},
        {"known smiley, first in table order", "a\x01:)\x01", {"text 0 cont a", "picture cont 101 :)"}},
        {"unknown smiley code shows as text", "\x01;-P\x01", {"text 0 cont ;-P"}},
        {"empty smiley code renders nothing",
         "a\x01\x01"
         "b",
         {"text 0 cont a", "text 0 cont b"}},
        {"empty link renders nothing", "\x02\x02", {}},
        {"control bytes inside a link are stripped", "\x02http://a\x1f\x03.ru\x02", {"link cont http://a.ru"}},
        {"control bytes inside a smiley code are stripped", "\x01:\x1f)\x01", {"picture cont 101 :)"}},
        {"a field of control bytes only renders nothing", "\x02\x1f\x1f\x02x", {"text 0 cont x"}},
        {"other control bytes are dropped",
         QByteArray("a\x03\x07"
                    "b\x00"
                    "c",
                    6),
         {"text 0 cont a", "text 0 cont b", "text 0 cont c"}},
        {"unclosed link: empty field, the rest read on",
         "a\x02http://x\x1f"
         "b",
         {"text 0 cont a", "text 0 cont http://x", "text 0 new ", "text 0 cont b"}},
        {"unclosed smiley at the end", "a\x01", {"text 0 cont a"}},
        {"markup stays text",
         "<img src=\"file:///etc/passwd\"><b>x</b>&amp;",
         {"text 0 cont <img src=\"file:///etc/passwd\"><b>x</b>&amp;"}},
        {"Windows-1251 text", "\xcf\xf0\xe8\xe2\xe5\xf2", {"text 0 cont Привет"}},
    };
    // Every expectation gets the spacing line appended, since each rendering ends with it.
    for (const tCase& c : cases) {
        QStringList expected = c.lines;
        expected << kSpacing;
        EXPECT_EQ(Rendered(c.text, smileys), expected) << c.what;
    }
}

TEST(RenderMessageText, IsOneUpdateOfTheView)
{
    tItemRecorder view;
    // 100 repeats of a text, a smiley and a link make 300 items plus one spacing line, and all of
    // them come in a single update.
    RenderMessageText(view, QByteArray("a\x01:)\x01\x02l\x02").repeated(100), TwoSmileys());
    EXPECT_EQ(view.Updates(), 1);
    EXPECT_EQ(view.ItemCount(), 301);
}

TEST(RenderSmiley, ShowsThePictureWithItsCodeOrTheCodeAsText)
{
    const tSmileyCodes smileys = TwoSmileys();
    tItemRecorder view;
    RenderSmiley(view, ":(", smileys);
    RenderSmiley(view, ":-D", smileys);
    // A code of control bytes only is empty once stripped and draws nothing, so just two lines
    // remain.
    RenderSmiley(view, "\x1f", smileys);
    EXPECT_EQ(view.Lines(), QStringList({"picture cont 205 :(", "text 0 cont :-D"}));
}

TEST(SmileyCodes, KnowsOnlyTheNumbersOfTheTable)
{
    tSmileyCodes smileys;
    // None of these numbers is accepted by Set, so "x" stays unknown and Find answers 0 each time.
    for (int number : {100, 150, 0, 701, 99, -101}) {
        smileys.Set(number, "x");
        EXPECT_EQ(smileys.Find("x"), 0) << number;
    }
    smileys.Set(649, "x");
    // Find goes by number and not by the order of setting: 101 answers although 649 was set first.
    smileys.Set(101, "x");
    EXPECT_EQ(smileys.Find("x"), 101);
    // Setting an empty code clears 101 and lets 649 answer; an empty code itself is never found.
    smileys.Set(101, "");
    EXPECT_EQ(smileys.Find("x"), 649);
    EXPECT_EQ(smileys.Find(""), 0);
    EXPECT_EQ(smileys.Code(649), "x");
    EXPECT_EQ(smileys.Code(150), "");
}

TEST(QuoteMessageText, QuotesEveryParagraphKeepingLinksAndDroppingSmileys)
{
    // The smiley between "a " and "b" leaves nothing in its place, the link keeps its text, and
    // each paragraph gets "> " and a newline.
    EXPECT_EQ(QuoteMessageText("a \x01:)\x01"
                               "b\x1f\x02http://x.ru\x02"),
              QStringLiteral("> a b\n> http://x.ru\n"));
    EXPECT_EQ(QuoteMessageText("\xcf\xf0"), QStringLiteral("> Пр\n"));
}

TEST(Heading, ShowsPictureNameAndTimeThenBreaksTheParagraph)
{
    tItemRecorder view;
    view.AddText("earlier", tTextStyle::NormalText, false);
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 2));
    // The control byte in the name is dropped. The result 1 is the index of the heading picture,
    // after the one earlier item, so a caller can replace that picture later.
    const int picture = AppendHeading(view, tHeadingKind::Contact, QStringLiteral("Ива\x1fн"), when);
    EXPECT_EQ(picture, 1);
    // Worked example of the heading: picture, then the styled name with the time as 09:07:02 and
    // the date as 5/03/2024 (day unpadded, month padded), then an empty line that starts a new
    // paragraph.
    EXPECT_EQ(view.Lines().mid(1),
              QStringList({"picture new zContactSent", "text 2 cont  Иван (09:07:02 5/03/2024)", "text 0 new "}));
    struct tCase {
        tHeadingKind kind;
        const char* picture;
        tTextStyle style;
    };
    // Each heading kind maps to its own picture, and Multi shares the contact's style.
    for (const tCase& c : {tCase{tHeadingKind::Own, "zIsent", tTextStyle::Heading4Me},
                           tCase{tHeadingKind::Service, "zServiceSent", tTextStyle::Heading4Service},
                           tCase{tHeadingKind::Multi, "zMultiSent", tTextStyle::Heading4Contact}}) {
        EXPECT_EQ(HeadingPicture(c.kind), c.picture);
        EXPECT_EQ(HeadingStyle(c.kind), c.style);
    }
}

TEST(AppendMessage, EchoesHeadingAndBodyAsOneUpdate)
{
    tItemRecorder view;
    // On an empty view the own heading picture is item 0, which the call returns for later
    // marking.
    const int picture =
        AppendMessage(view, tHeadingKind::Own, "me", QDateTime(QDate(2024, 1, 1), QTime(12, 0)), "hi", {});
    EXPECT_EQ(picture, 0);
    EXPECT_EQ(view.Updates(), 1);
    // PlainText shows pictures by name in brackets, then each paragraph on its own line.
    EXPECT_EQ(view.PlainText(), QStringLiteral("[zIsent] me (12:00:00 1/01/2024)\nhi\n"));
    // ReplacePicture is how a later delivery report changes the heading picture in place.
    view.ReplacePicture(picture, kDeliveredPicture);
    view.ReplacePicture(picture + 1, kBannedPicture);  // a text item: unchanged
    EXPECT_EQ(view.Lines().mid(0, 2),
              QStringList({"picture new zMessageDelivered", "text 1 cont  me (12:00:00 1/01/2024)"}));
}

TEST(StatusBlock, AppendsPicturesAndPhrasesOnceAfterTheyChange)
{
    struct tCase {
        const char* what;
        uint8_t picture1, picture2;
        QByteArray phrase1, phrase2;
        bool pending;
        QStringList lines;
    };
    // A block is drawn only while PhrasePending is set and some phrase is present. With a picture
    // it opens with a strip of both picture numbers, and without one the first phrase opens the
    // paragraph. The first phrase always gets a trailing space, and control bytes in a phrase are
    // dropped.
    const std::vector<tCase> cases = {
        {"not pending", 3, 4, "a", "b", false, {}},
        {"no phrase", 3, 4, "", "", true, {}},
        {"two pictures", 3, 4, "a", "b", true, {"strip new 3 4", "text 7 cont a ", "text 8 cont b"}},
        {"one picture", 3, 0, "a", "", true, {"strip new 3 0", "text 7 cont a ", "text 8 cont "}},
        {"no picture: the phrase opens the paragraph",
         0,
         4,
         "",
         "b\x1f"
         "c",
         true,
         {"text 7 new  ", "text 8 cont bc"}},
    };
    for (const tCase& c : cases) {
        tContact contact;
        contact.xStatus1 = c.picture1;
        contact.xStatus2 = c.picture2;
        contact.Phrase1 = c.phrase1;
        contact.Phrase2 = c.phrase2;
        contact.PhrasePending = c.pending;
        tItemRecorder view;
        // The result tells whether anything was drawn.
        EXPECT_EQ(AppendStatusBlock(view, contact), !c.lines.isEmpty()) << c.what;
        EXPECT_EQ(view.Lines(), c.lines) << c.what;
        if (!c.lines.isEmpty()) {
            // Drawing clears PhrasePending, which is why the second call draws nothing.
            EXPECT_FALSE(contact.PhrasePending) << c.what;
        }
        EXPECT_FALSE(AppendStatusBlock(view, contact)) << c.what << ": shown once";
    }
}

TEST(StatusBlock, TheSeparatorTakesThePlaceOfTheLastSpacingLine)
{
    tContact contact;
    contact.Phrase1 = "away";
    contact.PhrasePending = true;
    tItemRecorder view;
    RenderMessageText(view, "hi", {});
    EXPECT_TRUE(AppendDueStatusBlock(view, contact));
    // Five items: the spacing line after "hi" is gone, and the block sits between a separator and
    // a new spacing line.
    EXPECT_EQ(view.Lines(),
              QStringList({"text 0 cont hi", "separator new", "text 7 new away ", "text 8 cont ", "text 5 new "}));
    EXPECT_FALSE(AppendDueStatusBlock(view, contact));
    // The refused second call leaves the count at five, so it removes nothing either.
    EXPECT_EQ(view.ItemCount(), 5);
}

TEST(MessageText, TheLongestTextThatFitsALineIsTheLimit)
{
    // The line a TextMessage of n bytes makes, as the composer writes it.
    auto lineLength = [](qsizetype n) {
        // Eight-digit values fill each header position and every text byte is 0xff, and the
        // composed line is measured with its CR.
        return ComposeLine("99999999:99999999:99999999:TextMessage:" + EncodeBase64(QByteArray(n, '\xff'))).size() +
               1;  // CR
    };
    // kMaxMessageTextBytes is the largest text whose line still fits kMaxLineLength, and one byte
    // more overflows it.
    EXPECT_LE(lineLength(kMaxMessageTextBytes), kMaxLineLength);
    EXPECT_GT(lineLength(kMaxMessageTextBytes + 1), kMaxLineLength);
    // MessageTextFits accepts 9174 bytes of 'a' and rejects 9175, and the warning names the
    // rejected size.
    EXPECT_TRUE(MessageTextFits(QByteArray(9174, 'a')));
    EXPECT_FALSE(MessageTextFits(QByteArray(9175, 'a')));
    EXPECT_TRUE(MessageTooLongWarning(9175).contains(QStringLiteral("9175")));
}

TEST(MessageText, StripsControlBytes)
{
    // Bytes below 0x20, NUL included, are removed, which is why the length is given explicitly;
    // 0x7f and 0xff stay.
    EXPECT_EQ(StripControlBytes(QByteArray("a\x00\x01\x1f b\x7f\xff", 8)), QByteArray("a b\x7f\xff"));
    // The string version drops tab and newline as well.
    EXPECT_EQ(StripControlChars(QStringLiteral("И\tв\nа")), QStringLiteral("Ива"));
}
