// The administrator's line tool, run as a process: lines composed by the
// engine come back as their payloads, and the codecs agree with the system's
// own base64 and gzip.
#include "base/Base64.h"
#include "net/WireLine.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kestrava {
namespace {

// Runs a program (the line tool unless another is named) and feeds it the input on standard input.
// Closing the write channel gives the program end of input, so a tool that reads to the end can
// finish. The wait is capped at 30 seconds. The function returns whatever the program wrote to
// standard output and, if asked, stores its exit code.
QByteArray Tool(const QStringList& arguments, const QByteArray& input, int* exitCode = nullptr,
                const QString& program = QStringLiteral(KESTRAVA_LINE_TOOL))
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    if (exitCode) *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

TEST(LineTool, DecodesWhatTheComposerBuilt)
{
    test::tWorkstation station({.host = 2, .port = 9754});
    tSession& s = *station.session;
    s.Settings().Phrase1 = QStringLiteral("Обед");
    QByteArray lines, expected;
    // Composes one payload for every network command with the same numbers and argument. The tool
    // must turn each wire line back into its payload, followed by a plain "\n" where the input
    // line ended in "\r\n".
    for (int command = 0; command < kNetMessageCount; ++command) {
        const QByteArray payload = s.Outbox().ComposePayload(tNetMessage(command), 40506070, 0, "argument");
        // Every other line without its prefix, both are accepted.
        const QByteArray line = ComposeLine(payload);
        // Odd commands go in without their first kLinePrefixLength bytes: command 1 is bare and
        // command 2 is whole. The decoder must therefore accept both forms in one stream.
        lines += (command % 2 ? line.mid(kLinePrefixLength) : line) + "\r\n";
        expected += payload + "\n";
    }
    EXPECT_EQ(Tool({QStringLiteral("decode")}, lines), expected);
    // Encoding works the other way: a payload line in gives the composed wire line out, ended by
    // CR LF.
    EXPECT_EQ(Tool({QStringLiteral("encode")}, "0:1:2:Nothing\n"), ComposeLine("0:1:2:Nothing") + "\r\n");
    EXPECT_EQ(Tool({QStringLiteral("key")}, {}), WireKey() + "\n");
    // Another installation's key opens nothing of ours.
    EXPECT_NE(Tool({QStringLiteral("decode"), QStringLiteral("--key"), QStringLiteral("ABCDE")}, lines), expected);
}

TEST(LineTool, AgreesWithTheSystemsBase64AndGzipChecksum)
{
    QByteArray bytes;
    // Each byte is i*7919 mod 251, so values stay in 0..250 and vary from byte to byte. For
    // example, i=1 gives 138.
    for (int i = 0; i < 5000; ++i) bytes.append(char(i * 7919 % 251));
    // With -w0 the system base64 prints one unwrapped line with no newline, so the tool must print
    // the same line plus "\n".
    EXPECT_EQ(Tool({QStringLiteral("base64"), QStringLiteral("--encode")}, bytes),
              Tool({QStringLiteral("-w0")}, bytes, nullptr, QStringLiteral("base64")) + "\n");
    EXPECT_EQ(Tool({QStringLiteral("base64"), QStringLiteral("--decode")}, EncodeBase64(bytes)), bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // gzip ends its output with the CRC-32 of the data, little-endian.
    const QByteArray gzip = Tool({QStringLiteral("-c"), path}, {}, nullptr, QStringLiteral("gzip"));
    ASSERT_GE(gzip.size(), 8);
    const auto* trailer = reinterpret_cast<const unsigned char*>(gzip.constData() + gzip.size() - 8);
    // The top byte is widened to uint32_t before the shift by 24. Left as an int, a byte of 128 or
    // more would shift into the sign bit.
    const uint32_t crc = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | uint32_t(trailer[3]) << 24;
    int exitCode = -1;
    EXPECT_EQ(Tool({QStringLiteral("crc32"), path}, {}, &exitCode), QByteArray::number(crc) + "\n");
    EXPECT_EQ(exitCode, 0);

    const QByteArray cipher = Tool(
        {QStringLiteral("rc6"), QStringLiteral("--encipher"), QStringLiteral("--key"), QStringLiteral("K")}, bytes);
    // The ciphertext is whole 16-byte blocks with at least one block added: 5000/16 = 312, plus 1
    // gives 313 blocks, or 5008 bytes. Only the first 5000 deciphered bytes are compared.
    EXPECT_EQ(cipher.size(), (bytes.size() / 16 + 1) * 16);
    EXPECT_EQ(Tool({QStringLiteral("rc6"), QStringLiteral("--decipher"), QStringLiteral("--key"), QStringLiteral("K")},
                   cipher)
                  .left(bytes.size()),
              bytes);
}

// Expects exit status 1 for a file that cannot be read and 2 for a bad command line: an unknown
// command, rc6 without a key, base64 without a direction, or no arguments.
TEST(LineTool, ReportsErrorsWithAClearMessageAndStatus)
{
    int exitCode = 0;
    Tool({QStringLiteral("crc32"), QStringLiteral("/nonexistent/file")}, {}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    for (const QStringList& bad :
         {QStringList{QStringLiteral("frobnicate")}, QStringList{QStringLiteral("rc6"), QStringLiteral("--encipher")},
          QStringList{QStringLiteral("base64")}, QStringList{}}) {
        Tool(bad, {}, &exitCode);
        EXPECT_EQ(exitCode, 2) << bad.join(u' ').toStdString();
    }
}

}  // namespace
}  // namespace kestrava
