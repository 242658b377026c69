/*
 * Checks the ini reader and writer: integer parsing, how sections and keys are found, how a file
 * is normalised and written back when a tIniFile is released, and how tIniWriter edits a file in
 * place and commits. The file tests use tFileFixture to put exact bytes into a temporary folder
 * and compare exact bytes afterwards. Line ends, spaces and kept comments are therefore all part
 * of what is checked.
 */
#include "FileFixture.h"
#include "base/IniFile.h"
#include "base/IniWriter.h"

#include <QFileInfo>

namespace kestrava {
namespace {

using tIniFileTest = test::tFileFixture;

// Decimal takes an optional sign and leading zeros. Hexadecimal uses 0x or 0X with digits in
// either case, or a $ prefix. Hex keeps 32 bits read as signed, so 0xFFFFFFFF is -1, while
// 0x100000000 needs 33 bits and fails, as does decimal 2147483648, one past INT32_MAX. Trailing
// text, inner spaces, a bare sign or prefix and an empty string all give nothing.
TEST(IniInteger, ReadsDecimalAndBothHexForms)
{
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"30", 30},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"0x1E", 30},
        {"0X1e", 30},
        {"$1E", 30},
        {"0xFFFFFFFF", -1},  // 32 bits, read as signed
        {"-2147483648", INT32_MIN},
        {"0x", std::nullopt},  // too short for hexadecimal, and not decimal
        {"$", std::nullopt},
        {"0x100000000", std::nullopt},
        {"2147483648", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"0x-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << c.text;
}

TEST_F(tIniFileTest, FindsSectionsIgnoringCaseAndKeysExactly)
{
    const QString path = Put("a.ini",
                             "Top=1\r\n"  // before any section: belongs to none
                             "[main]\r\n"
                             "  Top =  7 \r\n"
                             "top=8\r\n"
                             "Top=9\r\n"     // the first line of a key counts
                             "Note\r\n"      // no "=": no key
                             "Path=a=b\r\n"  // the value runs from the first "="
                             "Empty=\r\n"
                             "[Other]\r\n"
                             "Shared=other\r\n"
                             "[MAIN]\r\n"  // a second header of the section is ignored
                             "Later=x\r\n");
    // Section names match in any letter case and keys only exactly. Spaces around key and value
    // are trimmed, so "  Top =  7 " yields Top and 7.
    const tIniFile file(path);
    EXPECT_EQ(file.ReadInteger("Main", "Top", -1), 7);
    EXPECT_EQ(file.ReadInteger("Main", "top", -1), 8);
    EXPECT_EQ(file.ReadString("Main", "Path"), "a=b");
    EXPECT_EQ(file.ReadString("Main", "Empty", "default"), "default");
    EXPECT_EQ(file.ReadString("Main", "Note", "default"), "default");
    EXPECT_EQ(file.ReadString("Main", "Shared", "default"), "default");  // the section ends at the next header
    EXPECT_EQ(file.ReadString("Other", "Shared"), "other");
    EXPECT_EQ(file.ReadString("Main", "Later", "default"), "default");
    EXPECT_EQ(file.ReadString("Missing", "Top", "default"), "default");
    EXPECT_TRUE(file.ReadBool("Main", "Top", false));
    EXPECT_FALSE(file.ReadBool("Main", "Path", false));  // not a number: the default
    EXPECT_TRUE(file.ReadBool("Main", "Missing", true));

    // The listing holds, in file order, the first line of each key that has a value. The repeated
    // Top, the empty Empty and the bare Note are left out.
    const auto entries = file.ReadSection("main");
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], std::make_pair(QByteArray("Top"), QByteArray("7")));
    EXPECT_EQ(entries[1], std::make_pair(QByteArray("top"), QByteArray("8")));
    EXPECT_EQ(entries[2], std::make_pair(QByteArray("Path"), QByteArray("a=b")));
}

TEST_F(tIniFileTest, WritesTheNormalisedFileBackWhenReleased)
{
    // On release, comments and blank lines are dropped. Headers and lines lose their outer spaces
    // and tabs, while spaces beside = stay, and a lone CR or LF ends a line just as CR LF does.
    const QString path = Put("a.ini", "; comment\n\n  [S]  \r\n\tKey = value \rOther=1\n;last");
    {
        const tIniFile file(path);
    }
    EXPECT_EQ(Take(path), "[S]\r\nKey = value\r\nOther=1\r\n");

    const QString missing = Path("missing.ini");
    {
        const tIniFile file(missing);
    }
    EXPECT_EQ(Take(missing), "");  // created empty

    const QByteArray shipped = "; shipped texts\r\n[S]\r\nKey=1\r\n";
    const QString readOnly = Put("lang.ini", shipped);
    {
        // With tWriteBack::No the shipped file keeps its comment, and an absent file is not
        // created.
        const tIniFile file(readOnly, tIniFile::tWriteBack::No);
        EXPECT_EQ(file.ReadInteger("S", "Key", 0), 1);
    }
    EXPECT_EQ(Take(readOnly), shipped);
    {
        const tIniFile file(Path("absent.ini"), tIniFile::tWriteBack::No);
    }
    EXPECT_FALSE(QFileInfo::exists(Path("absent.ini")));
}

TEST_F(tIniFileTest, SurvivesDegenerateFiles)
{
    // A file of one bracket: no section, nothing to find.
    const QString bracket = Put("bracket.ini", "[");
    {
        const tIniFile file(bracket);
        EXPECT_EQ(file.ReadInteger("", "", 5), 5);
        EXPECT_TRUE(file.ReadSection("").isEmpty());
    }
    // The bracket line, though it names no section, is kept and only gains CR LF.
    EXPECT_EQ(Take(bracket), "[\r\n");

    // One 10 MB line: read as a value, and not a number.
    const QByteArray digits(10 * 1024 * 1024, '7');
    const QString longLine = Put("long.ini", "[S]\r\nKey=" + digits);
    const tIniFile file(longLine);
    EXPECT_EQ(file.ReadString("S", "Key"), digits);
    // A value with this many digits cannot fit in 32 bits, so the default -1 comes back.
    EXPECT_EQ(file.ReadInteger("S", "Key", -1), -1);

    // Above the size limit the content is unknown: defaults, and the file is
    // neither rewritten nor replaced.
    QByteArray huge = "; keep me\r\n[S]\r\nKey=1\r\n";
    // Filler of kMaxIniFileSize bytes puts the file over the limit by the length of the lines
    // before it.
    huge.append(QByteArray(kMaxIniFileSize, ';'));
    const QString oversize = Put("huge.ini", huge);
    {
        const tIniFile reader(oversize);
        EXPECT_EQ(reader.ReadInteger("S", "Key", 0), 0);
        tIniWriter writer(oversize);
        writer.WriteInteger("S", "Key", 2);
        EXPECT_FALSE(writer.Commit());
    }
    EXPECT_EQ(QFileInfo(oversize).size(), huge.size());
}

TEST_F(tIniFileTest, WriterEditsTheFileInPlace)
{
    // A new key goes after its section's last key line, before the blank line that precedes the
    // next header. A CR LF inside a value becomes two spaces, so x\r\ny is stored as x  y.
    const struct {
        const char* name;
        QByteArray before;
        const char *section, *key, *value;
        QByteArray after;
    } cases[] = {
        {"replaces an existing key", "[S]\r\na=1\r\nb=2\r\n", "S", "a", "9", "[S]\r\na=9\r\nb=2\r\n"},
        {"adds a key after the last line of its section", "[S]\r\na=1\r\n\r\n[T]\r\nx=1\r\n", "S", "b", "2",
         "[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\nx=1\r\n"},
        {"adds a missing section at the end", "[S]\r\na=1\r\n", "T", "x", "5", "[S]\r\na=1\r\n[T]\r\nx=5\r\n"},
        {"creates a missing file", "<missing>", "S", "a", "1", "[S]\r\na=1\r\n"},
        {"keeps unknown keys and comments", "; note\r\n[S]\r\nzz=keep\r\n  a = 1 \r\n", "S", "a", "2",
         "; note\r\n[S]\r\nzz=keep\r\na=2\r\n"},
        {"finds the section ignoring case", "[s]\r\na=1\r\n", "S", "a", "2", "[s]\r\na=2\r\n"},
        {"matches keys exactly", "[S]\r\nA=1\r\n", "S", "a", "2", "[S]\r\nA=1\r\na=2\r\n"},
        {"does not take a commented key", "[S]\r\n;a=1\r\n", "S", "a", "2", "[S]\r\n;a=1\r\na=2\r\n"},
        {"keeps a value on one line", "", "S", "a", "x\r\ny", "[S]\r\na=x  y\r\n"},
    };
    for (const auto& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name) + ".ini");
        // The case name doubles as the file name. The missing-file case puts nothing first, so the
        // writer has to create the file.
        if (c.before != "<missing>") Put(QFileInfo(path).fileName(), c.before);
        tIniWriter writer(path);
        writer.WriteString(c.section, c.key, c.value);
        EXPECT_TRUE(writer.Commit()) << c.name;
        EXPECT_EQ(Take(path), c.after) << c.name;
    }
}

TEST_F(tIniFileTest, WriterStopsAtTheFirstErrorAndKeepsWhatWasWritten)
{
    // A file just under the size limit: the first key fits, the second would
    // make the file too big for the reader, and the third is not attempted.
    const QByteArray filler = ';' + QByteArray(kMaxIniFileSize - 40, 'x') + "\r\n";
    const QString path = Put("full.ini", filler);
    tIniWriter writer(path);
    writer.WriteString("S", "a", "1");
    writer.WriteString("S", "b", QByteArray(40, 'y'));
    writer.WriteString("S", "c", "3");
    // Commit still succeeds and writes only what was done before the failed key.
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(Take(path), filler + "[S]\r\na=1\r\n");
}

}  // namespace
}  // namespace kestrava
