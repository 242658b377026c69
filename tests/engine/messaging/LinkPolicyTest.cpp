/*
 * Checks that OpenLink hands a target to the desktop only in a normalized form it accepts, and
 * that the file probe and URL prefix reader supply the facts and lists it relies on. A recording
 * opener keeps every URL it is given and returns a set answer. A small path table answers every
 * file question, so the link cases never touch the disk. Each case gets a fresh opener, so a
 * refused target must leave it empty and an accepted one must hold exactly one URL. The probe and
 * prefix tests write real files through the file fixture's Put and Path.
 */
#include "../app/FileFixture.h"
#include "messaging/LinkPolicy.h"
#include "messaging/UrlPrefixes.h"

#include <gtest/gtest.h>
#include <QDir>

using namespace kestrava;

namespace {

// Keeps every URL OpenLink passes in, and answers with a set value, so a test can check both what
// was opened and how a refusal by the desktop comes back.
class tFakeOpener final : public tLinkOpener {
public:
    bool OpenUrl(const QUrl& url) override
    {
        opened.push_back(url);
        return answer;
    }
    std::vector<QUrl> opened;
    // True by default; set it false to act as a desktop that cannot open the URL.
    bool answer = true;
};

// A file system of a few names.
tFileFacts FakeFiles(const QString& path)
{
    // Paths missing from the table below keep the facts as built here, which is how
    // "/home/u/missing" gets refused.
    tFileFacts f;
    // The folder answers with and without a trailing slash, and the relative "docs" is listed too,
    // so the refusal of "file:docs" comes from its form and not from a missing folder.
    if (path == "/home/u/docs" || path == "/home/u/docs/" || path == "docs") {
        f.exists = f.folder = true;
    } else if (path == "/home/u/docs/report.pdf" || path == "/home/u/docs/run.sh.txt" ||
               path == "/home/u/docs/Отчёт 1.odt") {
        f.exists = f.regular = true;
    } else if (path == "/home/u/docs/tool") {
        // An executable regular file: OpenLink opens its folder instead of the file.
        f.exists = f.regular = f.executable = true;
    } else if (path == "/home/u/docs/script") {
        // Not executable, but it starts with a script line; it is also sent to its folder.
        f.exists = f.regular = f.shebang = true;
    } else if (path == "/home/u/docs/app.desktop" || path == "/home/u/docs/setup.EXE") {
        // Ordinary files whose suffix alone sends OpenLink to the folder; "setup.EXE" shows that
        // the suffix matches regardless of case.
        f.exists = f.regular = true;
    } else if (path == "/home/u/docs/fifo") {
        // Exists but is neither regular nor a folder; only its folder is opened.
        f.exists = true;
    }
    return f;
}

}  // namespace

TEST(LinkPolicy, OpensOnlyWhatIsHarmless)
{
    // The scheme "sip" passes only because this list names it; "x-scheme-handler:" is not in it
    // and is refused.
    const QStringList schemes = {"sip"};
    struct tCase {
        QString target;
        QString opened;  // empty: refused
    };
    const std::vector<tCase> cases = {
        {"http://intranet/wiki", "http://intranet/wiki"},
        {"HTTPS://Intranet.corp.ru/a?b=c", "https://intranet.corp.ru/a?b=c"},
        {"ftp://files.corp/pub", "ftp://files.corp/pub"},
        {"mailto:ivan@corp.ru", "mailto:ivan@corp.ru"},
        {"smb://srv/share/doc.odt", "smb://srv/share/doc.odt"},
        {"sip:ivan@corp.ru", "sip:ivan@corp.ru"},
        {"  http://x.ru  ", "http://x.ru"},
        {"http://x\x01.ru", "http://x.ru"},
        // Forms without a scheme.
        {"ivan@corp.ru", "mailto:ivan@corp.ru"},
        {"www.corp.ru/news", "http://www.corp.ru/news"},
        {"\\\\srv\\public\\plan.odt", "smb://srv/public/plan.odt"},
        {"\\\\srv", "smb://srv"},
        {"\\\\srv\\public\\setup.exe", "smb://srv/public"},
        // Local files.
        {"file:///home/u/docs", "file:///home/u/docs"},
        {"file:///home/u/docs/report.pdf", "file:///home/u/docs/report.pdf"},
        {"file:///home/u/docs/%D0%9E%D1%82%D1%87%D1%91%D1%82%201.odt", "file:///home/u/docs/Отчёт 1.odt"},
        {"file:///home/u/docs/run.sh.txt", "file:///home/u/docs/run.sh.txt"},
        {"file:///home/u/docs/tool", "file:///home/u/docs"},
        {"file:///home/u/docs/script", "file:///home/u/docs"},
        {"file:///home/u/docs/app.desktop", "file:///home/u/docs"},
        {"file:///home/u/docs/setup.EXE", "file:///home/u/docs"},
        {"file:///home/u/docs/fifo", "file:///home/u/docs"},
        {"file://localhost/home/u/docs/report.pdf", "file:///home/u/docs/report.pdf"},
        {"file://\\\\srv\\public\\plan.odt", "smb://srv/public/plan.odt"},
        {"file://srv/public/run.bat", "smb://srv/public"},
        // Refused.
        {"file:///home/u/missing", ""},
        {"file:docs", ""},
        {"javascript:alert(1)", ""},
        {"data:text/html,<b>x</b>", ""},
        {"C:\\Windows\\calc.exe", ""},
        {"http://", ""},
        {"http:///path", ""},
        {"mailto:", ""},
        {"x-scheme-handler:foo", ""},
        {"@corp.ru", ""},
        {"ivan@corp", ""},
        {"", ""},
        {"\x1f\x02", ""},
        {"just words", ""},
        {"\\\\", ""},
    };
    for (const tCase& c : cases) {
        tFakeOpener opener;
        // The path table is passed as the file probe, so every local-file case depends only on the
        // table above.
        const bool opened = OpenLink(c.target, schemes, opener, FakeFiles);
        EXPECT_EQ(opened, !c.opened.isEmpty()) << c.target.toStdString();
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opener.opened.empty()) << c.target.toStdString();
        } else {
            ASSERT_EQ(opener.opened.size(), 1u) << c.target.toStdString();
            const QUrl& url = opener.opened.front();
            // A local file URL is rebuilt from its path before the comparison, so the
            // percent-encoded name equals the expected decoded one.
            EXPECT_EQ(url.isLocalFile() ? QUrl::fromLocalFile(url.toLocalFile()) : url, QUrl(c.opened))
                << c.target.toStdString() << " -> " << url.toString().toStdString();
        }
    }
}

TEST(LinkPolicy, ADesktopThatCannotOpenIsAWrongLink)
{
    tFakeOpener opener;
    opener.answer = false;
    // The opener's false answer becomes OpenLink's result, after exactly one attempt.
    EXPECT_FALSE(OpenLink("http://x.ru", {}, opener, FakeFiles));
    EXPECT_EQ(opener.opened.size(), 1u);
}

class tProbeFileTest : public test::tFileFixture {};

TEST_F(tProbeFileTest, TellsFoldersProgramsAndScripts)
{
    const QString plain = Put("a.txt", "text");
    const QString script = Put("b", "#!/bin/sh\n");
    // The header is split into two literals because a hex escape would otherwise also take the
    // letters that follow it as hex digits.
    const QString program = Put("c",
                                "\x7f"
                                "ELF");
    // Only the program gets an execute bit; the plain file and the script keep the fixture's
    // permissions.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const tFileFacts p = ProbeFile(plain), s = ProbeFile(script), x = ProbeFile(program);
    EXPECT_TRUE(p.exists && p.regular && !p.executable && !p.shebang && !p.folder);
    // A script line alone sets shebang without setting executable.
    EXPECT_TRUE(s.shebang && !s.executable);
    EXPECT_TRUE(x.executable);
    // The fixture's own folder, found from the plain file's path.
    const tFileFacts folder = ProbeFile(QFileInfo(plain).absolutePath());
    EXPECT_TRUE(folder.exists && folder.folder && !folder.executable);
    EXPECT_FALSE(ProbeFile(Path("none")).exists);
}

class tUrlPrefixesTest : public test::tFileFixture {};

TEST_F(tUrlPrefixesTest, ReadsOnePrefixALineAndEndsWithTheMailSign)
{
    struct tCase {
        const char* what;
        QByteArray content;
        tUrlPrefixes prefixes;
    };
    // Each file gives its trimmed non-blank lines in order with "@" appended. A file with no
    // usable line gives the default list instead.
    const std::vector<tCase> cases = {
        {"lines trimmed, blank ones skipped",
         "http://\r\n  www.  \r\n\r\n \t \r\n\\\\\r\nsip:",
         {"http://", "www.", "\\\\", "sip:", "@"}},
        {"no line end at the end", "ftp://", {"ftp://", "@"}},
        {"blank lines only", "\r\n  \r\n", DefaultUrlPrefixes()},
        {"empty", "", DefaultUrlPrefixes()},
    };
    // Each case writes prefix.uri through the fixture and reads it back.
    for (const tCase& c : cases) EXPECT_EQ(ReadUrlPrefixes(Put("prefix.uri", c.content)), c.prefixes) << c.what;
}

TEST_F(tUrlPrefixesTest, AMissingOrUnreadableFileGivesTheDefault)
{
    EXPECT_EQ(DefaultUrlPrefixes(), tUrlPrefixes({"http://", "@"}));
    EXPECT_EQ(ReadUrlPrefixes(Path("missing.uri")), DefaultUrlPrefixes());
    // A folder with the file's name makes the read fail, which must also give the default.
    QDir().mkpath(Path("folder.uri"));
    EXPECT_EQ(ReadUrlPrefixes(Path("folder.uri")), DefaultUrlPrefixes());
}

TEST_F(tUrlPrefixesTest, AHugeFileIsReadOnlyInPart)
{
    QByteArray content;
    // 100000 lines of the form p<i>: followed by a newline.
    for (int i = 0; i < 100000; ++i) content += "p" + QByteArray::number(i) + ":\n";
    const tUrlPrefixes prefixes = ReadUrlPrefixes(Put("prefix.uri", content));
    // Only part of the file is read: 257 entries in all, still closed by "@".
    EXPECT_EQ(prefixes.size(), 257u);
    EXPECT_EQ(prefixes.back(), "@");
}

TEST(UrlPrefixes, NameTheSchemesTheyStartWith)
{
    EXPECT_EQ(PrefixSchemes({"http://", "www.", "SIP:", "\\\\", "sip:", "1x:", "a b:", "@"}),
              QStringList({"http", "sip"}));
}
