/*
 * Checks the text payloads the outbox composes for each network command, from one workstation
 * whose own profile and settings are fixed in the fixture. Every payload starts with receiver,
 * message id and own UID, followed by the command name and its fields. The expected strings pin
 * which arguments pass unchanged, which are replaced or dropped, and which fields come from
 * settings. A second test traces a status line through ComposeLine and OpenLine, and shows how the
 * phrase and picture switches and the screen lock change what is advertised.
 */
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "net/WireLine.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

using test::tWorkstation;

// Turns a UTF-8 literal into CP1251 bytes and then Base64 text, the form the composer is expected
// to produce from settings held as QString.
QByteArray B64(const char* utf8)
{
    return EncodeBase64(ToCp1251(QString::fromUtf8(utf8)));
}

// A workstation with a fixed own profile.
class ComposerTest : public ::testing::Test {
protected:
    // The own UID 52637485 becomes the third field of every composed payload; the settings set
    // below feed the Welcome, ChangeStatus and AboutUser fields.
    ComposerTest() : station_({.host = 2, .port = 9754, .uid = 52637485, .name = ToCp1251(QStringLiteral("Анна"))})
    {
        tSettings& s = Settings();
        s.Phrase1 = QStringLiteral("Обед");
        s.Phrase2 = QStringLiteral("Совещание!");
        s.xStatus1 = 2;
        s.xStatus2 = 1;
        s.UserAppointment = QStringLiteral("Бухгалтер");
        s.UserPhone = QStringLiteral("12-34");
        // Goes out as a plain decimal field in AboutUser.
        s.UserBirthday = 2123456789;
    }

    tSettings& Settings() { return station_.session->Settings(); }
    // Fixes the message id at 40506070 so every expected payload can begin with the same head;
    // with no receiver given, the payload leads with 0.
    QByteArray Compose(tNetMessage command, const QByteArray& argument = {}, int32_t receiver = 0)
    {
        return station_.session->Outbox().ComposePayload(command, 40506070, receiver, argument);
    }

    tWorkstation station_;
};

TEST_F(ComposerTest, ComposesEveryKindOfArguments)
{
    // InetRequest takes these two values from the outbox, not from its argument.
    station_.session->Outbox().InetCharset = "windows-1251";
    station_.session->Outbox().InetAddress = "http://example.org/";
    // Receiver 0, the fixed message id, then the own UID: 20 bytes before every command name.
    const QByteArray head = "0:40506070:52637485:";
    // Shared by Welcome and, from the status field on, equal to the ChangeStatus tail; the two
    // phrase fields come from Phrase1 and Phrase2.
    const QByteArray welcomeTail =
        B64("Анна") + ":" + B64("Office") + ":pc2:OFFICE:1:0:Online:513:" + B64("Обед") + ":" + B64("Совещание!");
    // Nothing drops its argument, IamActive adds 0 when given none, WaitingFile keeps a colon
    // before an empty field, and About, TextIsSpam, GetFilesByNet, FilePart and InetTraffic pass
    // their argument unchanged.
    const struct {
        tNetMessage command;
        QByteArray argument;
        QByteArray expected;
    } cases[] = {
        {tNetMessage::Nothing, "ignored", "Nothing"},
        {tNetMessage::AreYouActive, {}, "AreYouActive"},
        {tNetMessage::IamActive, {}, "IamActive:0"},
        {tNetMessage::Welcome, {}, "Welcome:" + welcomeTail},
        {tNetMessage::AboutUser, {}, "AboutUser:" + B64("Бухгалтер") + ":" + B64("12-34") + ":2123456789:0:0"},
        {tNetMessage::NeedMiniPhoto, {}, "NeedMiniPhoto"},
        {tNetMessage::NeedBigPhotoAndAbout, {}, "NeedBigPhotoAndAbout"},
        {tNetMessage::About, "QWJvdXQ=", "About:QWJvdXQ="},
        {tNetMessage::TextIsSpam, "1", "TextIsSpam:1"},
        {tNetMessage::Typing, {}, "Typing"},
        {tNetMessage::Ok, {}, "Ok"},
        {tNetMessage::TextMessage, ToCp1251(QStringLiteral("Привет")), "TextMessage:z/Do4uXy"},
        {tNetMessage::MultiMessage, "1:x", "MultiMessage:" + EncodeBase64("1:x")},
        {tNetMessage::ChangeStatus, {}, "ChangeStatus:Online:513:" + B64("Обед") + ":" + B64("Совещание!")},
        {tNetMessage::ChatInvite, "inv", "ChatInvite:aW52"},
        {tNetMessage::ChatEnter, {}, "ChatEnter"},
        {tNetMessage::ChatExit, {}, "ChatExit"},
        {tNetMessage::ChatMessage, "hi", "ChatMessage:aGk="},
        {tNetMessage::GetFilesByNet, "2:a.txt:100", "GetFilesByNet:2:a.txt:100"},
        {tNetMessage::WaitingFile, {}, "WaitingFile:"},
        {tNetMessage::FileAbort, {}, "FileAbort"},
        {tNetMessage::FileStopped, {}, "FileStopped"},
        {tNetMessage::FileError, {}, "FileError"},
        {tNetMessage::FilePart, "57", "FilePart:57"},
        {tNetMessage::Anecdote, "joke", "Anecdote:am9rZQ=="},
        {tNetMessage::InetRequest, "GET", "InetRequest:windows-1251:aHR0cDovL2V4YW1wbGUub3JnLw==:R0VU"},
        {tNetMessage::Inet404, {}, "Inet404"},
        {tNetMessage::InetDenied, {}, "InetDenied"},
        {tNetMessage::InetTraffic, "52637485:1024:example.org", "InetTraffic:52637485:1024:example.org"},
        {tNetMessage::GoodBye, {}, "GoodBye"},
    };
    // The command name is streamed on failure so a mismatch names its case.
    for (const auto& c : cases)
        EXPECT_EQ(Compose(c.command, c.argument), head + c.expected) << NetMessageName(c.command).constData();
    // An explicit receiver and id replace the leading fields: receiver 777, id 123, own UID
    // unchanged.
    EXPECT_EQ(station_.session->Outbox().ComposePayload(tNetMessage::Ok, 123, 777, {}), "777:123:52637485:Ok");
}

TEST_F(ComposerTest, StatusLinesFollowTheWorkedExampleAndTheSwitches)
{
    // Four- and ten-letter phrases: fields of 8 and 16 characters, 67 bytes, 13 of padding.
    station_.session->Presence().ChooseStatus(tStatusesOnline::Away);
    // Worked length: the 20-byte head, "ChangeStatus:" 13, "Away:" 5, "513:" 4, then 8, a colon
    // and 16 make 67.
    const QByteArray status = Compose(tNetMessage::ChangeStatus);
    EXPECT_EQ(status, "0:40506070:52637485:ChangeStatus:Away:513:" + B64("Обед") + ":" + B64("Совещание!"));
    // Four CP1251 bytes make two Base64 groups, 8 characters; ten bytes make four groups, 16.
    EXPECT_EQ(B64("Обед").size(), 8);
    EXPECT_EQ(B64("Совещание!").size(), 16);
    EXPECT_EQ(status.size(), 67);
    // 67 + 13 = 80 enciphered bytes are 108 Base64 characters.
    EXPECT_EQ(ComposeLine(status).size(), 9 + 108);
    // OpenLine undoes ComposeLine, padding included, and gives back the payload unchanged.
    EXPECT_EQ(OpenLine(ComposeLine(status)), status);

    // With both switches set, the numeric field drops to 0 and both phrase fields go out empty, in
    // ChangeStatus and Welcome alike.
    Settings().DisablePhrase = true;
    Settings().DisablePicture = true;
    EXPECT_EQ(Compose(tNetMessage::ChangeStatus), "0:40506070:52637485:ChangeStatus:Away:0::");
    EXPECT_TRUE(Compose(tNetMessage::Welcome).endsWith(":1:0:Away:0::"));

    // Locked is never advertised: the state configured for it is.
    station_.session->Presence().Lock();
    // Lock stores Locked in settings, yet the composed status below carries NotAvailable.
    EXPECT_EQ(Settings().StatusOnline, tStatusesOnline::Locked);
    EXPECT_EQ(Compose(tNetMessage::ChangeStatus), "0:40506070:52637485:ChangeStatus:NotAvailable:0::");
    // Unlock restores the status chosen before locking.
    station_.session->Presence().Unlock();
    EXPECT_EQ(Settings().StatusOnline, tStatusesOnline::Away);
}

}  // namespace
}  // namespace kestrava
