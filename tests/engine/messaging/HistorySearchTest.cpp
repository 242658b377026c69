// The viewer's side of the engine: pages of records, search, saving, and the
// console commands.
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "messaging/HistoryBrowser.h"
#include "messaging/HistoryConsole.h"
#include "messaging/HistoryExport.h"
#include "support/HistoryWorkspace.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace kestrava;
using test::tHistoryWorkspace;

namespace {

// Checks the viewer side of the history engine against one contact file of six records written a
// minute apart. It covers plain-text search over a record index, the browser's selections, pages
// and background search, RTF and plain-text escaping, the two save formats, and the console
// commands. The fixture writes the records through tHistory and loads the browser once. It builds
// search input on demand from a fresh index, so each test sees the file as it is at that moment.
// Offsets in hits and places count bytes of single-byte Cp1251 text, one byte per letter.
constexpr int32_t kContact = tHistoryWorkspace::kContact;

// Turns a UTF-8 literal into the code page the records are stored in, so test texts and expected
// bytes compare as stored.
QByteArray Cp(const char* utf8)
{
    return ToCp1251(QString::fromUtf8(utf8));
}

class HistorySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The texts cover mixed case in both alphabets, a substring inside a longer word, a 0x1f
        // separator between two words and a capitalised word last. Their order fixes the record
        // numbers in every expected hit below.
        const char* texts[] = {"Привет, Мир",   "the cat sat",  "concatenate cats",
                               "ПРИВЕТ\x1fмир", "nothing here", "Cat"};
        for (const char* text : texts) {
            ASSERT_TRUE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, Cp(text), ws.clock.Now()));
            // Spacing records sixty seconds apart gives the FromMoment selections in later tests
            // distinct times to cut between.
            ws.clock.Advance(60);
        }
        ASSERT_EQ(browser.Load(kContact, tHistoryMode::All), tHistoryStatus::Ok);
    }

    // A new index per call reads the file afresh, so a record appended after SetUp is counted. Its
    // generation and record list go into the search input along with the file path.
    tSearchInput Input()
    {
        tHistoryIndex index;
        index.Update(ws.File(kContact), false);
        return {ws.File(kContact), false, index.Generation(), index.Records(), nullptr};
    }

    tHistoryWorkspace ws;
    tHistoryBrowser browser{*ws.history};
};

}  // namespace

TEST_F(HistorySearch, FindsPlainSubstringsWithTheChosenOptions)
{
    struct tCase {
        const char* text;
        bool wholeWord, matchCase, down;
        tFindPlace from;
        tFindHit expected;
    };
    // Each case names the query options, the starting place as record and byte offset, and the
    // expected hit; an empty expected means nothing is found. Downward, from record 1 offset 5,
    // the "cat" at offset 4 is already passed, so the next hit is offset 3 of record 2. Upward
    // finds the last match starting before the place: from record 2 offset 12 it returns offset 3
    // of that record, and from record 0 offset 100 it finds nothing, because no earlier record
    // exists.
    const tCase cases[] = {
        {"cat", false, false, true, {0, 0}, {true, 1, 4, 3}},
        {"cat", false, false, true, {1, 5}, {true, 2, 3, 3}},   // inside "concatenate"
        {"cat", true, false, true, {1, 5}, {true, 5, 0, 3}},    // whole words only: "Cat"
        {"cat", true, true, true, {1, 5}, {}},                  // and with case, none after the first
        {"cat", false, true, false, {6, 0}, {true, 2, 12, 3}},  // upwards: the last before the place
        {"cat", false, false, false, {6, 0}, {true, 5, 0, 3}},
        {"cat", false, false, false, {2, 12}, {true, 2, 3, 3}},
        {"cat", false, false, false, {2, 3}, {true, 1, 4, 3}},
        {"cat", false, false, false, {0, 100}, {}},
        {"привет", false, false, true, {0, 0}, {true, 0, 0, 6}},  // Cyrillic letters fold too
        {"привет", false, true, true, {0, 0}, {}},
        {"ПРИВЕТ", false, true, true, {0, 0}, {true, 3, 0, 6}},
        {"мир", true, false, true, {1, 0}, {true, 3, 7, 3}},  // a line break bounds a word
        {"dog", false, false, true, {0, 0}, {}},
        {"cats", true, false, false, {6, 0}, {true, 2, 12, 4}},
    };
    // Each case runs twice: once with a search that may keep texts up to kMaxKeptText, and once
    // with a limit of zero, labelled streamed in the trace. Both runs must give the same hits.
    for (const bool kept : {true, false}) {
        tHistorySearch search(ws.history->Key(), kept ? tHistorySearch::kMaxKeptText : 0);
        for (const tCase& c : cases) {
            const tFindHit hit = search.Find(Input(), {Cp(c.text), c.wholeWord, c.matchCase, c.down}, c.from);
            SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from.record) + ":" +
                         std::to_string(c.from.offset) + (kept ? " kept" : " streamed"));
            EXPECT_EQ(hit.found, c.expected.found);
            if (!c.expected.found) continue;
            EXPECT_EQ(hit.record, c.expected.record);
            EXPECT_EQ(hit.offset, c.expected.offset);
            EXPECT_EQ(hit.length, c.expected.length);
        }
    }
}

TEST_F(HistorySearch, SearchesOnlyTheShownRecordsOnAWorker)
{
    // The last twenty of six are all six; from a moment, the last three.
    ASSERT_EQ(browser.Load(kContact, tHistoryMode::FromMoment, ws.clock.Now().addSecs(-180)), tHistoryStatus::Ok);
    // The clock now stands 360 seconds after the first record, so the moment falls exactly on the
    // fourth record's time and includes it. That leaves three records, indexed from 0.
    ASSERT_EQ(browser.Count(), 3);
    EXPECT_EQ(browser.Records(0, 1).front().text, Cp("ПРИВЕТ\x1fмир"));

    std::vector<tFindHit> hits;
    // Hit records index the selection, not the file. Searching upward from place 3, just past the
    // last shown record, finds "Cat" at index 2 and never reaches "concatenate cats", which lies
    // outside the selection.
    ASSERT_TRUE(browser.Find({"cat", false, false, false}, {3, 0}, [&](const tFindHit& hit) { hits.push_back(hit); }));
    // The result arrives through the callback from the worker, so the test polls instead of
    // reading hits right after Find returns.
    ASSERT_TRUE(test::WaitFor([&] { return !hits.empty(); }));
    EXPECT_TRUE(hits[0].found);
    EXPECT_EQ(hits[0].record, 2);  // "Cat", the third shown

    hits.clear();
    ASSERT_TRUE(
        browser.Find({"concatenate", false, false, false}, {3, 0}, [&](const tFindHit& hit) { hits.push_back(hit); }));
    ASSERT_TRUE(test::WaitFor([&] { return !hits.empty(); }));
    EXPECT_FALSE(hits[0].found);

    // A result that arrives after another load is dropped.
    bool called = false;
    ASSERT_TRUE(browser.Find({"cat", false, false, true}, {0, 0}, [&](const tFindHit&) { called = true; }));
    browser.Load(kContact, tHistoryMode::All);
    ASSERT_TRUE(test::WaitFor([&] { return !browser.Searching(); }));
    // Delivers any result still queued for the main thread, so a callback that was going to run
    // would have run before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(HistorySearch, NewRecordsAreSearchedAfterTheFileGrows)
{
    tHistorySearch search(ws.history->Key());
    EXPECT_FALSE(search.Find(Input(), {"zebra", false, false, true}, {0, 0}).found);
    ws.history->WriteHistoryEntry(tHistoryKind::Own, kContact, "a zebra", ws.clock.Now());
    const tFindHit hit = search.Find(Input(), {"zebra", false, false, true}, {0, 0});
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.record, 6);
}

TEST_F(HistorySearch, PagesComeFromTheSelection)
{
    ASSERT_EQ(browser.Load(kContact, tHistoryMode::Last20), tHistoryStatus::Ok);
    EXPECT_EQ(browser.Count(), 6);
    EXPECT_EQ(browser.FirstTime(), QDateTime(QDate(2024, 5, 17), QTime(12, 34, 56)));
    // A page asked past the end is cut to the records that exist: from index 4 with ten wanted,
    // two remain. A start at the count, or a negative start, gives an empty page.
    const std::vector<tHistoryRecord> page = browser.Records(4, 10);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].text, "nothing here");
    EXPECT_EQ(page[1].text, "Cat");
    EXPECT_TRUE(browser.Records(6, 1).empty());
    EXPECT_TRUE(browser.Records(-3, 0).empty());

    // A contact without a file reports Missing and clears the previous selection, so the count and
    // first time no longer describe the old contact.
    EXPECT_EQ(browser.Load(tHistoryWorkspace::kOtherContact, tHistoryMode::All), tHistoryStatus::Missing);
    EXPECT_EQ(browser.Count(), 0);
    EXPECT_FALSE(browser.FirstTime().isValid());
}

TEST(HistoryExport, RtfEscapesSpecialAndNonAsciiBytesAndDropsControls)
{
    struct tCase {
        QByteArray text, rtf;
    };
    // Backslash and braces gain a backslash, and bytes above 0x7f become \' with two hex digits.
    // The 0x1f separator becomes a paragraph mark with CRLF. The 0x02 and 0x01 marker bytes are
    // removed while the text between them stays, and other control bytes, tab and 0x7f included,
    // are dropped.
    const tCase cases[] = {
        {"plain", "plain"},
        {"a\\b{c}d", "a\\\\b\\{c\\}d"},
        {Cp("Жук"), "\\'c6\\'f3\\'ea"},
        {"one\x1ftwo", "one\\par\r\ntwo"},
        {"link \x02http://x\x02 and \x01:)\x01", "link http://x and :)"},
        {QByteArray("nul\0bell\x07tab\tdel\x7f", 17), "nulbelltabdel"},
    };
    // The last case is built with an explicit length of 17, so its NUL byte reaches RtfEscape
    // rather than ending the literal.
    for (const tCase& c : cases) EXPECT_EQ(RtfEscape(c.text), c.rtf) << c.text.toStdString();
    // Plain text turns the separator into CRLF and drops the marker bytes 0x02 and 0x05.
    EXPECT_EQ(MessagePlainText("one\x1ftwo\x02link\x02\x05"), "one\r\ntwolink");
}

TEST_F(HistorySearch, SavesTheSelectionAsTextAndAsRtf)
{
    // The moment 120 seconds back is the fifth record's time, so the selection holds the last two
    // records.
    ASSERT_EQ(browser.Load(kContact, tHistoryMode::FromMoment, ws.clock.Now().addSecs(-120)), tHistoryStatus::Ok);
    ASSERT_EQ(browser.Count(), 2);
    // The heading name holds braces, which must come out literally in the text file and escaped in
    // the RTF.
    const tHeadingName name = [](const tHistoryRecord&) { return QStringLiteral("Вася {}"); };

    const QString text = ws.dir.filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(SaveHistoryText(browser, name, text));
    QFile saved(text);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Each record is written as a space, the heading name, the time in parentheses, CRLF, the text
    // and a blank line, all in the single-byte code page.
    EXPECT_EQ(saved.readAll(), Cp(" Вася {} (12:38:56 17/05/2024)\r\nnothing here\r\n\r\n"
                                  " Вася {} (12:39:56 17/05/2024)\r\nCat\r\n\r\n"));

    const QString rtf = ws.dir.filePath(QStringLiteral("saved.rtf"));
    ASSERT_TRUE(SaveHistoryRtf(browser, name, rtf));
    QFile rich(rtf);
    ASSERT_TRUE(rich.open(QIODevice::ReadOnly));
    const QByteArray bytes = rich.readAll();
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_TRUE(bytes.contains(
        "{\\b\\fs16\\cf2  \\'c2\\'e0\\'f1\\'ff \\{\\} (12:38:56 17/05/2024)}\\par\r\nnothing here\\par"));
    EXPECT_TRUE(bytes.endsWith("}\r\n"));
    // Counting unescaped opening and closing braces checks that every RTF group that is opened is
    // also closed.
    EXPECT_EQ(bytes.count('{') - bytes.count("\\{"), bytes.count('}') - bytes.count("\\}"));

    // A path into a folder that does not exist makes the text save fail.
    EXPECT_FALSE(SaveHistoryText(browser, name, ws.dir.filePath(QStringLiteral("no/such/folder/x.txt"))));
}

TEST_F(HistorySearch, ConsoleCommandsPrintRecordsAndFlush)
{
    // The contact number comes first, then the selection: 1 and 2 give the last two records, one
    // line each, then an end line with the count.
    const QStringList lines =
        HistoryCommand(*ws.history, {QString::number(kContact), QStringLiteral("1"), QStringLiteral("2")});
    ASSERT_EQ(lines.size(), 3);
    // 16 bytes of text for each record but the third, which takes 32.
    const qint64 fifth = 160 + 4 * 23 + 16;
    // A record line holds the file offset, a direction word, the time, the sender and the Base64
    // of the text; here the direction is "in", while the user's record below carries " own ".
    EXPECT_EQ(lines[0], QStringLiteral("record %1 in 2024-05-17 12:38:56 %2 %3")
                            .arg(fifth)
                            .arg(kContact)
                            .arg(QString::fromLatin1(EncodeBase64("nothing here"))));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("record %1 in 2024-05-17 12:39:56").arg(fifth + 23)));
    EXPECT_EQ(lines[2], QStringLiteral("end 2"));
    // The service file holds no records, so only the end line with 0 comes back.
    EXPECT_EQ(HistoryCommand(*ws.history, {QStringLiteral("service"), QStringLiteral("0")}),
              QStringList{QStringLiteral("end 0")});
    // With 2 and a moment, only records from that moment on are listed: one record plus the end
    // line.
    EXPECT_EQ(HistoryCommand(*ws.history,
                             {QString::number(kContact), QStringLiteral("2"), QStringLiteral("2024-05-17T12:39:00")})
                  .size(),
              2);
    // Each of these lists is rejected: empty, a non-numeric number, a refused number, an unknown
    // selection, or an unreadable moment. The first line returned starts with "error ".
    for (const QStringList& bad :
         {QStringList{}, QStringList{QStringLiteral("x"), QStringLiteral("0")},
          QStringList{QStringLiteral("99999999"), QStringLiteral("0")},
          QStringList{QStringLiteral("multi"), QStringLiteral("7")},
          QStringList{QStringLiteral("multi"), QStringLiteral("2"), QStringLiteral("yesterday")}})
        EXPECT_TRUE(HistoryCommand(*ws.history, bad).front().startsWith(QStringLiteral("error ")))
            << bad.join(u' ').toStdString();

    // AddHistoryEntry only queues. FlushCommand writes the queue and reports how many records
    // reached the disk, after which the console lists the record as own, with the owner's uid.
    ws.history->AddHistoryEntry(tHistoryKind::Own, kContact, "queued");
    EXPECT_EQ(FlushCommand(*ws.history), QStringList{QStringLiteral("flushed 1")});
    const QStringList own =
        HistoryCommand(*ws.history, {QString::number(kContact), QStringLiteral("1"), QStringLiteral("1")});
    EXPECT_TRUE(own[0].contains(QStringLiteral(" own ")));
    EXPECT_TRUE(own[0].contains(QString::number(tHistoryWorkspace::kOwnUid)));
}
