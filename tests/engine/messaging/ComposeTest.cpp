/*
 * Tests message composition. EncodeLinks splits plain text at the links it finds.
 * ComposeMessageText turns editor items into Windows-1251 wire text, with marks for links, smileys
 * and line breaks. CleanPastedText normalises pasted text.
 */
#include "messaging/LinkEncoding.h"
#include "messaging/MessageCompose.h"

#include <gtest/gtest.h>

using namespace kestrava;

namespace {

// Readable expectations: "|" for byte 2, "^" for byte 1, "~" for byte 31.
QByteArray Marks(QByteArray text)
{
    // The replacements apply to expected texts only, so "|", "^" and "~" cannot be checked as
    // literal output.
    return text.replace('|', '\x02').replace('^', '\x01').replace('~', '\x1f');
}

tInputItem Text(const QString& text, bool newParagraph = false)
{
    // A plain-text item; newParagraph makes it start a new line.
    return {tInputItem::Text, text, tTextStyle::NormalText, newParagraph};
}

tInputItem Line(const QString& text)
{
    return Text(text, true);
}

}  // namespace

TEST(EncodeLinks, FindsLinksWordByWord)
{
    const tUrlPrefixes standard = DefaultUrlPrefixes();
    const tUrlPrefixes withWww = {"http://", "www.", "@"};
    struct tCase {
        const char* text;
        // Holding a reference is fine because standard and withWww outlive the cases.
        const tUrlPrefixes& prefixes;
        const char* output;  // what goes out before the rest
        const char* rest;
    };
    const std::vector<tCase> cases = {
        {"hello world", standard, "", "hello world"},
        {"see http://a.ru", standard, "see |http://a.ru|", ""},
        {"http://a", standard, "|http://a|", ""},
        {"xhttp://a.ru", standard, "", "xhttp://a.ru"},
        {"ok http://a.ru and http://b.ru", standard, "ok |http://a.ru| and |http://b.ru|", ""},
        {"http://a.ru tail", standard, "|http://a.ru|", " tail"},
        {"http://a.ru  x", standard, "|http://a.ru|", "  x"},
        {"mail ivan@corp.ru now", standard, "mail |ivan@corp.ru|", " now"},
        {"a@b.cd", standard, "|a@b.cd|", ""},
        {"@corp.ru", standard, "|@corp.ru|", ""},
        {"@corpru", standard, "", "@corpru"},
        {"ivan@corp", standard, "", "ivan@corp"},
        {"ivan@c.r", standard, "", "ivan@c.r"},
        {"a@b.c", standard, "", "a@b.c"},  // five characters are never examined
        {"www.ab", withWww, "", "www.ab"},
        {"www.ab.c", withWww, "", "www.ab.c"},
        {"www.ab.cd", withWww, "|www.ab.cd|", ""},
        // The first prefix found decides even in the middle of the word.
        {"www.http://x", withWww, "", "www.http://x"},
    };
    for (const tCase& c : cases) {
        QByteArray output, prefix;
        // The prefix starts empty here, so no line break is pending.
        const QByteArray rest = EncodeLinks(c.text, output, c.prefixes, prefix);
        EXPECT_EQ(output, Marks(c.output)) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(EncodeLinks, SendsThePendingLineBreakBeforeTheFirstThingItAppends)
{
    // Output already holds "a", and the prefix holds a pending line break, byte 31.
    QByteArray output = "a", prefix = "\x1f";
    EXPECT_EQ(EncodeLinks("no links here", output, DefaultUrlPrefixes(), prefix), "no links here");
    // Without a link nothing is appended, so the break stays pending.
    EXPECT_EQ(output, "a");
    EXPECT_EQ(prefix, "\x1f");
    EXPECT_EQ(EncodeLinks("http://x.ru", output, DefaultUrlPrefixes(), prefix), "");
    // The first link appends the pending break before itself, and the prefix is then emptied.
    EXPECT_EQ(output, Marks("a~|http://x.ru|"));
    EXPECT_TRUE(prefix.isEmpty());
}

TEST(ComposeMessageText, LeavesOutTrailingEmptyLinesByHowItWasSent)
{
    struct tCase {
        const char* what;
        std::vector<tInputItem> items;
        const char* byKeyboard;
        const char* byButton;
    };
    // True as the second argument means sent by keyboard. One trailing empty line is dropped by
    // both ways of sending, but two are dropped only by keyboard. With three, the keyboard text
    // keeps two breaks and the button text keeps three. Text made only of empty lines yields
    // nothing.
    const std::vector<tCase> cases = {
        {"nothing", {}, "", ""},
        {"one empty line", {Line("")}, "", ""},
        {"empty lines only", {Line(""), Line(""), Line("")}, "", ""},
        {"no trailing line", {Line("abc")}, "abc", "abc"},
        {"one trailing line", {Line("abc"), Line("")}, "abc", "abc"},
        {"two trailing lines", {Line("abc"), Line(""), Line("")}, "abc", "abc~~"},
        {"three trailing lines", {Line("abc"), Line(""), Line(""), Line("")}, "abc~~", "abc~~~"},
        {"an empty line inside stays", {Line("a"), Line(""), Line("b")}, "a~~b", "a~~b"},
        {"a leading empty line stays", {Line(""), Line("b")}, "~b", "~b"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(ComposeMessageText(c.items, true, DefaultUrlPrefixes(), {}), Marks(c.byKeyboard)) << c.what;
        EXPECT_EQ(ComposeMessageText(c.items, false, DefaultUrlPrefixes(), {}), Marks(c.byButton)) << c.what;
    }
}

TEST(ComposeMessageText, EncodesLinksSmileysAndParagraphs)
{
    tSmileyCodes smileys;
    // A picture item "101" is then sent as ":)" between byte-1 marks.
    smileys.Set(101, ":)");
    // Jump style marks an inserted link, whose text is sent unchanged inside byte-2 marks.
    const tInputItem link{tInputItem::Text, "file://\\\\srv\\doc", tTextStyle::Jump, false};
    const tInputItem smiley{tInputItem::Picture, "101"};
    struct tCase {
        const char* what;
        std::vector<tInputItem> items;
        QByteArray expected;
    };
    // A link whose text is only byte 2 vanishes, and an Other item vanishes together with its line
    // break. A picture without a code keeps only its break. Tabs become blanks and control bytes
    // are dropped. Each character outside Windows-1251 becomes one "?", the emoji's surrogate pair
    // included.
    const std::vector<tCase> cases = {
        {"typed link after a line break",
         {Line("Привет"), Line("http://a.ru")},
         Marks("\xcf\xf0\xe8\xe2\xe5\xf2~|http://a.ru|")},
        {"word, link, word, link: one blank after each link",
         {Line("see http://a.ru and http://b.ru")},
         Marks("see |http://a.ru| and |http://b.ru|")},
        {"inserted link", {Line("x "), link, Text(" y")}, Marks("x |file://\\\\srv\\doc| y")},
        {"smiley between words", {Line("a "), smiley, Text(" b")}, Marks("a ^:)^ b")},
        {"smiley opening a paragraph", {Line("a"), tInputItem{tInputItem::Picture, "101", {}, true}}, Marks("a~^:)^")},
        {"unknown picture keeps only its line break",
         {Line("a"), tInputItem{tInputItem::Picture, "zLogo", {}, true}, Text("b")},
         Marks("a~b")},
        {"empty link", {Line("a"), tInputItem{tInputItem::Text, "\x02", tTextStyle::Jump, false}}, "a"},
        {"other items are left out with their line break",
         {Line("a"), tInputItem{tInputItem::Other, "table", {}, true}},
         "a"},
        {"tabs become blanks, control characters go",
         {Line(QStringLiteral("a\tb\x01"
                              "c\x02"
                              "d\x1f"))},
         "a bcd"},
        {"characters beyond Windows-1251 are one ? each", {Line(QStringLiteral("ok 😀 日"))}, "ok ? ?"},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(ComposeMessageText(c.items, false, DefaultUrlPrefixes(), smileys), c.expected) << c.what;
}

TEST(CleanPastedText, KeepsLinesAndDropsControlCharacters)
{
    struct tCase {
        QString pasted, kept;
    };
    // CR LF, a lone CR, U+2028 and U+2029 each become one newline, and a tab becomes a blank.
    // Bytes 1, 2, 31 and 127, U+0085 and U+FFFC are dropped. Cyrillic and emoji stay unchanged.
    const std::vector<tCase> cases = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"a\tb", "a b"},
        {QStringLiteral("a\x01\x02\x1f\x7f"
                        "b"),
         "ab"},
        {QStringLiteral("a\u2028b\u2029c"), "a\nb\nc"},
        {QStringLiteral("a\u0085b\ufffcc"), "abc"},
        {QStringLiteral("Привет 😀"), QStringLiteral("Привет 😀")},
    };
    for (const tCase& c : cases) EXPECT_EQ(CleanPastedText(c.pasted), c.kept) << c.pasted.toStdString();
}
