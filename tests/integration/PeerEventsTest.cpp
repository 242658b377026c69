// kestrava-peer's events against a hostile peer: line feeds, carriage
// returns, NUL, DEL and the rest in every field a peer fills (its name and
// group, a message text, a file name, profile fields, the raw payload of a
// line) never split an event, so no peer can print an event of its own, and
// each such field decodes back to what arrived.
#include "base/Base64.h"
#include "base/ConsoleEscape.h"
#include "base/Cp1251.h"
#include "contacts/ArrivalText.h"
#include "messaging/MessageText.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kestrava {
namespace {

constexpr int32_t kPeer = 11111111, kHostile = 22222222;

// What the hostile peer puts everywhere: a forged event after a line feed,
// CR, NUL, DEL, a backslash before an n, a tab, and CP1251 text.
const QByteArray kHostileText("\xc5\xe2\xe0\nfile-received 22222222 1 0 ok /etc/passwd\r\0\x7f\\n\tend", 50);

class tPeerProcess {
public:
    tPeerProcess(uint16_t port, const QString& data)
    {
        process_.start(QStringLiteral(KESTRAVA_PEER_TOOL),
                       {QStringLiteral("--address"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"),
                        QString::number(port), QStringLiteral("--data"), data, QStringLiteral("--uid"),
                        QString::number(kPeer), QStringLiteral("--no-scan")});
    }
    ~tPeerProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    void Command(const QByteArray& line) { process_.write(line + '\n'); }
    // Waits until a whole line matches; the running event loop serves the
    // in-process workstation meanwhile.
    std::optional<QString> WaitLine(const QString& pattern, int timeoutMs = 20000)
    {
        const QRegularExpression re(pattern);
        std::optional<QString> found;
        test::WaitFor(
            [&] {
                Read();
                for (const QString& line : lines_)
                    if (re.match(line).hasMatch()) found = line;
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    const QStringList& Lines()
    {
        Read();
        return lines_;
    }
    QProcess& Process() { return process_; }

private:
    void Read()
    {
        pending_ += process_.readAllStandardOutput();
        qsizetype lf;
        while ((lf = pending_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(pending_.left(lf));
            pending_.remove(0, lf + 1);
        }
    }

    QProcess process_;
    QByteArray pending_;
    QStringList lines_;
};

// The field decoded, or a marker that makes the comparison fail visibly.
QString Decoded(const QString& field)
{
    return ConsoleUnescape(field).value_or(QStringLiteral("<not an escaped field: %1>").arg(field));
}

TEST(PeerEvents, PeerBytesNeverSplitAnEventAndDecodeBack)
{
#if defined(__SANITIZE_THREAD__)
    // In this process (a workstation beside a started kestrava-peer) the
    // sanitizer misses the main thread's locks and reports the outbox's
    // locked queues as racing, with the old suppressions too; the outbox's
    // threads are checked by the other integration tests.
    GTEST_SKIP() << "ThreadSanitizer loses the main thread's locks beside a started process";
#endif
    const uint16_t port = test::FreeLoopbackPort(3);
    ASSERT_NE(port, 0);
    QTemporaryDir data;
    tPeerProcess peer(port, data.path());
    ASSERT_TRUE(peer.WaitLine(QStringLiteral("^started 127\\.0\\.0\\.2 ")));

    test::tWorkstation hostile({.host = 3, .port = port, .uid = kHostile, .name = kHostileText, .group = kHostileText});
    ASSERT_TRUE(hostile.session->Start());
    hostile.session->Outbox().SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                             "127.0.0.2");
    ASSERT_TRUE(peer.WaitLine(QStringLiteral("^contact %1 Online 127\\.0\\.0\\.3$").arg(kHostile)));

    // Lines with exactly these payloads, as a peer composes them.
    auto raw = [&](const QByteArray& payload) {
        hostile.session->Outbox().Shared().MessageQueue.Append({"127.0.0.2", payload, 1, 0, 0});
        hostile.session->Outbox().PumpAll();
    };
    const QByteArray sender = ":" + QByteArray::number(kHostile) + ":";
    raw(QByteArray::number(kPeer) + ":901" + sender + "TextMessage:" + EncodeBase64(kHostileText));
    raw(QByteArray::number(kPeer) + ":902" + sender + "AboutUser:" + EncodeBase64(kHostileText) + ':' +
        EncodeBase64(kHostileText) + ":0:0:0");
    raw(QByteArray::number(kPeer) + ":903" + sender + "GetFilesByNet:1:" + kHostileText + ":10");
    const QByteArray unknown = "0:904" + sender + "NoSuchCommand:" + kHostileText;
    raw(unknown);

    const std::optional<QString> message = peer.WaitLine(QStringLiteral("^message %1 901 ").arg(kHostile));
    const std::optional<QString> about = peer.WaitLine(QStringLiteral("^about %1 ").arg(kHostile));
    const std::optional<QString> offer = peer.WaitLine(QStringLiteral("^file-offer %1 1 10 ").arg(kHostile));
    const std::optional<QString> line = peer.WaitLine(QStringLiteral("^line 127\\.0\\.0\\.3 0:904:"));
    ASSERT_TRUE(message && about && offer && line);
    peer.Command("contacts");
    peer.Command("groups");
    peer.Command("rows");
    peer.Command("find name file-received");
    peer.Command("view " + QByteArray::number(kHostile));
    peer.Command("quit");
    ASSERT_TRUE(peer.WaitLine(QStringLiteral("^bye$")));
    if (peer.Process().state() != QProcess::NotRunning) {
        ASSERT_TRUE(peer.Process().waitForFinished(20000));
    }

    // Not one line is a forged event, and every line is an event or a reply.
    static const QRegularExpression kEvent(QStringLiteral(
        "^(\\d{8}\\t|(started|line|contact|notice|saved|dialog|service|flushed|send-state|receive-state|progress|"
        "file-offer|file-refused|open-folder|opened|sent|message|refused|deferred|duplicate|present|autoanswer|"
        "anecdote|sound|delivered|typing|about|picture|about-text|group|row|found|item|end) )|^(end|bye)$"));
    for (const QString& each : peer.Lines()) {
        EXPECT_FALSE(each.startsWith(QLatin1String("file-received"))) << each.toStdString();
        EXPECT_TRUE(kEvent.match(each).hasMatch()) << each.toStdString();
    }

    // Each field decodes back to what arrived: a name and a group as the
    // contacts file keeps them, a message text as its window shows it, the
    // other texts as they are.
    const QString text = FromCp1251(kHostileText);
    const QString name = FromCp1251(ArrivalText(kHostileText));
    const QString group = FromCp1251(ArrivalGroupName(kHostileText));
    const QStringList messageFields = message->split(u' ');
    ASSERT_GE(messageFields.size(), 5);
    EXPECT_EQ(DecodeBase64(messageFields[3].toLatin1()), kHostileText);
    EXPECT_EQ(Decoded(messageFields.mid(4).join(u' ')), FromCp1251(StripControlBytes(kHostileText)));

    const QStringList aboutFields = about->section(u' ', 2).split(u'\t');
    ASSERT_EQ(aboutFields.size(), 5) << about->toStdString();
    EXPECT_EQ(Decoded(aboutFields[0]), text);
    EXPECT_EQ(Decoded(aboutFields[1]), text);

    EXPECT_EQ(Decoded(offer->section(u' ', 4)), text);
    EXPECT_EQ(Decoded(line->section(u' ', 2)), FromCp1251(unknown));

    bool listed = false, grouped = false, row = false, found = false;
    for (const QString& each : peer.Lines()) {
        const QStringList tabs = each.split(u'\t');
        if (each.startsWith(QString::number(kHostile) + u'\t')) {
            ASSERT_EQ(tabs.size(), 7) << each.toStdString();
            EXPECT_EQ(Decoded(tabs[3]), name);
            EXPECT_EQ(Decoded(tabs[4]), group);
            listed = true;
        } else if (each.startsWith(QLatin1String("group ")) && Decoded(tabs.value(1)) == group) {
            EXPECT_EQ(tabs.size(), 5) << each.toStdString();
            grouped = true;
        } else if (each.startsWith(QLatin1String("row ")) && tabs.value(1) == QLatin1String("contact")) {
            ASSERT_EQ(tabs.size(), 4) << each.toStdString();
            EXPECT_EQ(Decoded(tabs[3]), name);
            row = true;
        } else if (each.startsWith(QLatin1String("found "))) {
            ASSERT_EQ(tabs.size(), 4) << each.toStdString();
            EXPECT_EQ(Decoded(tabs[1]), name);
            EXPECT_EQ(Decoded(tabs[3]), group);
            found = true;
        } else if (each.startsWith(QLatin1String("notice ")) || each.startsWith(QLatin1String("service "))) {
            EXPECT_TRUE(ConsoleUnescape(each.section(u' ', 1))) << each.toStdString();
        }
    }
    EXPECT_TRUE(listed && grouped && row && found);
}

TEST(PeerEvents, EscapesDecodeBackAndPlainTextStaysAsItIs)
{
    const struct {
        QString text, field;
    } cases[] = {
        {QStringLiteral("Привет, мир"), QStringLiteral("Привет, мир")},
        {QStringLiteral("a\nb\rc\td\\e"), QStringLiteral("a\\nb\\rc\\td\\\\e")},
        {QString::fromUtf8("\0\x01\x7f", 3) + QChar(0x85) + QChar(0x9f), QStringLiteral("\\x00\\x01\\x7f\\x85\\x9f")},
        {QString(QChar(0x2028)) + QChar(0x2029) + u'x', QStringLiteral("\\u2028\\u2029x")},
        {QStringLiteral("\\n literally"), QStringLiteral("\\\\n literally")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleEscape(c.text), c.field) << c.field.toStdString();
        EXPECT_EQ(ConsoleUnescape(c.field), c.text) << c.field.toStdString();
        EXPECT_EQ(ConsoleLine(c.field), c.field);  // the guard leaves an escaped field alone
    }
    // A CR LF line break is one "\n" where a text's breaks are CR LF.
    EXPECT_EQ(ConsoleEscape(u"one\r\ntwo\rthree", true), QStringLiteral("one\\ntwo\\rthree"));
    // The guard of a whole line: breaks shown, backslashes left.
    EXPECT_EQ(ConsoleLine(u"error a\nfile-received \\x\tb"), QStringLiteral("error a\\nfile-received \\x\tb"));
    for (const char* bad : {"\\", "\\q", "\\x4", "\\xg0", "\\u20", "\\u+123"})
        EXPECT_FALSE(ConsoleUnescape(QString::fromLatin1(bad))) << bad;
}

}  // namespace
}  // namespace kestrava
