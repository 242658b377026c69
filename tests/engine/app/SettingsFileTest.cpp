/*
 * Tests reading and writing the user settings file and two small key files. ReadUserSettings fills
 * every field of tSettings, replacing empty, unreadable or out-of-range values with defaults and
 * cutting numbers to their field's width. It also derives the scan range from the own address
 * given as its second argument and rewrites the file without comments, creating it when missing.
 * WriteUserSettings writes only the keys it owns and leaves the rest. A read followed by a write
 * reproduces Windows-1251 text byte for byte.
 */
#include "FileFixture.h"
#include "app/SettingsFile.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/IniFile.h"

#include <functional>

namespace kestrava {
namespace {

using tSettingsFileTest = test::tFileFixture;

TEST_F(tSettingsFileTest, ReadsAndSettlesValues)
{
    // Section names match in any case but key names do not: under [mainform] Top=7 is read, while
    // top=7 is missed and Top keeps its default of 115.
    const struct {
        const char* name;
        QByteArray file;
        // check gets the settings and the file's bytes after reading, since reading rewrites the
        // file; the checks also show that ReStart above 23 becomes 5, ShowLastRecords above 20 is
        // cut to 20 and Phrase1 keeps its first 30 characters.
        std::function<void(const tSettings&, const QByteArray& fileAfter)> check;
    } cases[] = {
        {"lower-case section is found", "[mainform]\r\nTop=7\r\n",
         [](const tSettings& s, const QByteArray&) { EXPECT_EQ(s.Top, 7); }},
        {"lower-case key is not", "[MainForm]\r\ntop=7\r\n",
         [](const tSettings& s, const QByteArray&) { EXPECT_EQ(s.Top, 115); }},
        {"empty value gives the default", "[MainForm]\r\nTop=\r\nLanguageFile=\r\n",
         [](const tSettings& s, const QByteArray&) {
             // An empty value counts as missing and gives the default: 115 for Top, Russian.ini
             // for LanguageFile.
             EXPECT_EQ(s.Top, 115);
             EXPECT_EQ(s.LanguageFile, "Russian.ini");
         }},
        {"hexadecimal byte", "[MainForm]\r\nIdleForAway=0x1E\r\nIdleForNA=$1F\r\n",
         [](const tSettings& s, const QByteArray&) {
             // Both 0x and $ mark hexadecimal: 0x1E is 30 and $1F is 31.
             EXPECT_EQ(s.IdleForAway, 30);
             EXPECT_EQ(s.IdleForNA, 31);
         }},
        {"byte and word keep their low part",
         "[MainForm]\r\nIdleForAway=300\r\n[Sounds]\r\nSoundsSwitcher_Bits=65537\r\n",
         [](const tSettings& s, const QByteArray&) {
             // A byte field keeps the value modulo 256 and a word field modulo 65536: 300 gives 44
             // and 65537 gives 1.
             EXPECT_EQ(s.IdleForAway, 44);
             EXPECT_EQ(s.SoundsSwitcher_Bits, 1);
         }},
        {"not a number gives the default", "[MainForm]\r\nIdleForAway=ten\r\nVisible=yes\r\n",
         [](const tSettings& s, const QByteArray&) {
             // ten and yes are not numbers, so IdleForAway keeps 10 and Visible keeps its default
             // of true.
             EXPECT_EQ(s.IdleForAway, 10);
             EXPECT_TRUE(s.Visible);
         }},
        {"any non-zero number is true", "[ContactList]\r\nFrontIn=5\r\nSoundOn=0\r\n",
         [](const tSettings& s, const QByteArray&) {
             // Booleans are read as numbers: 5 is true and 0 is false.
             EXPECT_TRUE(s.FrontIn);
             EXPECT_FALSE(s.SoundOn);
         }},
        {"Offline starts Online", "[Statuses]\r\nStatusOnline=Offline\r\n",
         [](const tSettings& s, const QByteArray&) {
             // Offline is not kept as the starting state; the program starts Online, unlocked and
             // visible.
             EXPECT_EQ(s.StatusOnline, tStatusesOnline::Online);
             EXPECT_FALSE(s.StartLocked);
             EXPECT_TRUE(s.Visible);
         }},
        {"Locked starts locked and hidden", "[MainForm]\r\nVisible=1\r\n[Statuses]\r\nStatusOnline=Locked\r\n",
         [](const tSettings& s, const QByteArray&) {
             // Locked is kept and also sets StartLocked and clears Visible, though the file says
             // Visible=1.
             EXPECT_EQ(s.StatusOnline, tStatusesOnline::Locked);
             EXPECT_TRUE(s.StartLocked);
             EXPECT_FALSE(s.Visible);
         }},
        {"state names ignore case, unknown names fall back",
         "[Statuses]\r\nStatusOnline=busy\r\nOldStatusOnline=Sleeping\r\nCurrentStatusOnPass=Gone\r\n",
         [](const tSettings& s, const QByteArray&) {
             // busy matches Busy despite its case; unknown names fall back per field: Online for
             // OldStatusOnline, NotAvailable for CurrentStatusOnPass.
             EXPECT_EQ(s.StatusOnline, tStatusesOnline::Busy);
             EXPECT_EQ(s.OldStatusOnline, tStatusesOnline::Online);
             EXPECT_EQ(s.CurrentStatusOnPass, tStatusesOnline::NotAvailable);
         }},
        {"unknown StatusOnline starts Online", "[Statuses]\r\nStatusOnline=Sleeping\r\n",
         [](const tSettings& s, const QByteArray&) { EXPECT_EQ(s.StatusOnline, tStatusesOnline::Online); }},
        {"arrived-message mode by name", "[MessagesWindow]\r\nShowArrivedMessage=smallintray\r\n",
         [](const tSettings& s, const QByteArray&) {
             // Mode names match in any case.
             EXPECT_EQ(s.ShowArrivedMessage, tShowArrivedMessage::smAllInTray);
         }},
        {"unknown arrived-message mode", "[MessagesWindow]\r\nShowArrivedMessage=smOpenWindow\r\n",
         [](const tSettings& s, const QByteArray&) {
             // smOpenWindow is not a known mode, so it gives smOnTaskBar.
             EXPECT_EQ(s.ShowArrivedMessage, tShowArrivedMessage::smOnTaskBar);
         }},
        {"ReStart above 23", "[MainForm]\r\nReStart=24\r\n",
         [](const tSettings& s, const QByteArray&) { EXPECT_EQ(s.ReStart, 5); }},
        {"ShowLastRecords above the header's twenty", "[History]\r\nShowLastRecords=25\r\n",
         [](const tSettings& s, const QByteArray&) { EXPECT_EQ(s.ShowLastRecords, 20); }},
        {"Phrase1 of 40 characters", "[Statuses]\r\nPhrase1=0123456789abcdefghijABCDEFGHIJ0123456789\r\n",
         [](const tSettings& s, const QByteArray&) { EXPECT_EQ(s.Phrase1, "0123456789abcdefghijABCDEFGHIJ"); }},
        {"comment line is gone after a read", "; written by hand\r\n\r\n[MainForm]\r\n Top = 1 \r\n",
         [](const tSettings& s, const QByteArray& after) {
             // Blanks at both ends of the line are dropped, so Top reads as 1, and the rewritten
             // file loses the comment and blank line but keeps the blanks around '='.
             EXPECT_EQ(s.Top, 1);
             EXPECT_EQ(after, "[MainForm]\r\nTop = 1\r\n");
         }},
        {"AutoScan derives the range from the own address",
         "[Net]\r\nAutoScan=1\r\nStartIP=192.168.0.1\r\nFinishIP=192.168.0.9\r\n",
         [](const tSettings& s, const QByteArray&) {
             EXPECT_EQ(s.StartIP, "10.1.2.2");
             EXPECT_EQ(s.FinishIP, "10.1.2.254");
         }},
        {"a stored range stays when AutoScan is off",
         "[Net]\r\nAutoScan=0\r\nStartIP=192.168.0.1\r\nFinishIP=192.168.0.9\r\n",
         [](const tSettings& s, const QByteArray&) {
             EXPECT_FALSE(s.AutoScan);
             EXPECT_EQ(s.StartIP, "192.168.0.1");
             EXPECT_EQ(s.FinishIP, "192.168.0.9");
         }},
        {"an incomplete range forces AutoScan on", "[Net]\r\nAutoScan=0\r\nStartIP=192.168.0.1\r\n",
         [](const tSettings& s, const QByteArray&) {
             // FinishIP is missing, so the range is incomplete, AutoScan is switched on and the
             // range is derived as above.
             EXPECT_TRUE(s.AutoScan);
             EXPECT_EQ(s.StartIP, "10.1.2.2");
         }},
        {"Base64 texts are decoded",
         "[Statuses]\r\nResponseWithStatus1=" + EncodeBase64(ToCp1251(QStringLiteral("Скоро буду\r\nx=1"))) +
             "\r\nResponseWithStatus3=plain\r\n[Net]\r\nAllowedIPs=" + EncodeBase64("10.0.0.1\r\n10.0.0.2") + "\r\n",
         [](const tSettings& s, const QByteArray&) {
             // These keys hold Base64 of Windows-1251 bytes, so line breaks and '=' fit on one ini
             // line; ResponseWithStatus3=plain still reads back as plain.
             EXPECT_EQ(s.ResponseWithStatus1, QStringLiteral("Скоро буду\r\nx=1"));
             EXPECT_EQ(s.ResponseWithStatus3, "plain");
             EXPECT_EQ(s.AllowedIPs, "10.0.0.1\r\n10.0.0.2");
         }},
        {"missing file: defaults, and an empty file is made", "<missing>",
         [](const tSettings& s, const QByteArray& after) {
             // A missing file gives every default and leaves an empty file behind, as Take shows.
             EXPECT_EQ(s.Left, 403);
             EXPECT_EQ(s.StatusOnline, tStatusesOnline::Online);
             EXPECT_EQ(s.Sound[6], ".\\Sounds\\birthday.wav");
             EXPECT_EQ(s.SoundsSwitcher_Bits, 621);
             EXPECT_EQ(after, "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file named after it, so no case reads another's rewritten file.
        const QString path = Path(QString::fromLatin1(c.name) + ".ini");
        // Put takes a name inside the fixture folder, hence the file name taken from the full
        // path.
        if (c.file != "<missing>") Put(QFileInfo(path).fileName(), c.file);
        tSettings settings;
        settings.Top = -7;  // every field is replaced by the reading
        // The second argument is the own address from which the scan range is derived.
        ReadUserSettings(path, "10.1.2.33", settings);
        c.check(settings, Take(path));
    }
}

TEST_F(tSettingsFileTest, ChecksExtendedStatusPicturesAndTakesTheCommandLineAdministrator)
{
    const QString path = Put("x.ini", "[Statuses]\r\nxStatus1=3\r\nxStatus2=9\r\n[Net]\r\nSysAdmin=10.0.0.5\r\n");
    tSettings settings;
    ReadUserSettings(path, "10.0.0.7", settings);
    // The default options give no picture check, so any picture number is kept.
    EXPECT_EQ(settings.xStatus1, 3);  // without a picture list every picture exists
    EXPECT_EQ(settings.xStatus2, 9);
    EXPECT_EQ(settings.SysAdmin, "10.0.0.5");

    tSettingsReadOptions options;
    options.commandLineSysAdmin = QStringLiteral("admin-pc");
    options.xStatusPictureExists = [](uint8_t picture) { return picture != 9; };
    ReadUserSettings(path, "10.0.0.7", settings, options);
    EXPECT_EQ(settings.xStatus1, 3);
    // Picture 9 is reported missing, so xStatus2 drops to 0 while xStatus1 stays; the command-line
    // administrator replaces the file's SysAdmin.
    EXPECT_EQ(settings.xStatus2, 0);
    EXPECT_EQ(settings.SysAdmin, "admin-pc");

    options.xStatusPictureExists = [](uint8_t picture) { return picture != 3; };
    ReadUserSettings(path, "10.0.0.7", settings, options);
    EXPECT_EQ(settings.xStatus1, 0);  // no first picture: neither is kept
    EXPECT_EQ(settings.xStatus2, 0);
}

TEST_F(tSettingsFileTest, CyrillicFileRoundTripsByteForByte)
{
    const QString path =
        Put("u.ini", "[ContactList]\r\nBackground=" + ToCp1251(QStringLiteral("Фон\\зима.jpg")) +
                         "\r\n[AboutUser]\r\nUserAppointment=" + ToCp1251(QStringLiteral("Бухгалтер")) +
                         "\r\nUserAboutSelf=" + EncodeBase64(ToCp1251(QStringLiteral("О себе"))) + "\r\n");
    tSettings settings;
    settings.Phrase1 = QStringLiteral("На обеде");
    settings.Phrase2 = QStringLiteral("Вернусь в 14:00, звоните: 2-15");
    settings.ResponseWithStatus2 = QStringLiteral("Меня нет.\r\nПишите позже");
    settings.GlobalAltFilesFolder = QStringLiteral("/home/общие/Входящие");
    settings.UserNick = QStringLiteral("Ёжик");
    settings.StatusOnline = tStatusesOnline::Away;
    settings.AutoScan = false;
    settings.StartIP = QStringLiteral("10.1.1.1");
    settings.FinishIP = QStringLiteral("10.1.1.50");
    // The fields set above mix Cyrillic, line breaks, colons and slashes, and must read back
    // unchanged.
    ASSERT_TRUE(WriteUserSettings(path, settings));
    const QByteArray written = Take(path);
    // The whole Phrase1 line is checked byte for byte, with CR LF on each side.
    EXPECT_TRUE(written.contains("\r\nPhrase1=\xCD\xE0 \xEE\xE1\xE5\xE4\xE5\r\n")) << written.constData();

    tSettings read;
    ReadUserSettings(path, "10.1.1.20", read);
    EXPECT_EQ(read.Phrase2, settings.Phrase2);
    EXPECT_EQ(read.ResponseWithStatus2, settings.ResponseWithStatus2);
    EXPECT_EQ(read.GlobalAltFilesFolder, settings.GlobalAltFilesFolder);
    EXPECT_EQ(read.UserNick, settings.UserNick);
    // Background and UserAppointment were only in the file, never set above, so these checks show
    // the file's Windows-1251 bytes being decoded on reading.
    EXPECT_EQ(read.Background, QStringLiteral("Фон\\зима.jpg"));
    EXPECT_EQ(read.UserAppointment, QStringLiteral("Бухгалтер"));
    EXPECT_EQ(read.StatusOnline, tStatusesOnline::Away);
    ASSERT_TRUE(WriteUserSettings(path, read));
    // Writing what was read gives the same bytes as the first write.
    EXPECT_EQ(Take(path), written);
}

TEST_F(tSettingsFileTest, WriterLeavesKeysItDoesNotOwn)
{
    const QString path = Put("w.ini",
                             "[ContactList]\r\nBackground=old.png\r\nShowSelf=1\r\nFontSize=9\r\n"
                             "[AboutUser]\r\nUserBirthday=12345\r\nUserPhone=21-12\r\nMiniPhotoFile=a.png\r\n"
                             "[Plugins]\r\nColour=red\r\n");
    tSettings settings;
    ReadUserSettings(path, "192.168.5.40", settings);
    EXPECT_TRUE(settings.ShowSelf);
    EXPECT_EQ(settings.UserBirthday, 12345);
    settings.Background = QStringLiteral("new.png");
    settings.ShowSelf = false;
    settings.UserBirthday = 0;
    settings.UserPhone = QStringLiteral("00");
    settings.AllowedIPs = QStringLiteral("\r\n 10.0.0.1\r\n10.0.0.2 \r\n\r\n");
    settings.ShowArrivedMessage = tShowArrivedMessage::smAllUnFlash;
    // The changed fields are ones the writer does not own, so the file keeps their old values.
    ASSERT_TRUE(WriteUserSettings(path, settings));

    const tIniFile file(path, tIniFile::tWriteBack::No);
    EXPECT_EQ(file.ReadString("ContactList", "Background"), "old.png");
    EXPECT_EQ(file.ReadString("ContactList", "ShowSelf"), "1");
    EXPECT_EQ(file.ReadString("ContactList", "FontSize"), "9");
    EXPECT_EQ(file.ReadString("AboutUser", "UserBirthday"), "12345");
    EXPECT_EQ(file.ReadString("AboutUser", "UserPhone"), "21-12");
    EXPECT_EQ(file.ReadString("AboutUser", "MiniPhotoFile"), "a.png");
    EXPECT_EQ(file.ReadString("Plugins", "Colour"), "red");
    // AllowedIPs is written without its blank lines and without the blanks around each address,
    // then Base64-encoded.
    EXPECT_EQ(DecodeBase64(file.ReadString("Net", "AllowedIPs")), "10.0.0.1\r\n10.0.0.2");
    EXPECT_EQ(file.ReadString("Net", "StartIP"), "192.168.5.2");  // the derived range is what is kept
    EXPECT_EQ(file.ReadString("Net", "FinishIP"), "192.168.5.254");
    EXPECT_EQ(file.ReadString("MessagesWindow", "ShowArrivedMessage"), "smAllUnFlash");
    // The file had no StatusOnline, so the default Online read earlier is what gets written.
    EXPECT_EQ(file.ReadString("Statuses", "StatusOnline"), "Online");
    // Keys the file lacked, such as Startup/Delay and Sound10, are written with their defaults.
    EXPECT_EQ(file.ReadString("Startup", "Delay"), "0");
    EXPECT_EQ(file.ReadString("Sounds", "Sound10"), ".\\Sounds\\anecdote.wav");
}

TEST_F(tSettingsFileTest, StartupAndButtonFiles)
{
    const QString settings = Put("s.ini", "[startup]\r\nDelay=261\r\n[ContactList]\r\nRoundedOther=0\r\n");
    const tStartupKeys keys = ReadStartupKeys(settings);
    // The section startup matches Startup in any case, and Delay is a byte, so 261 keeps 261 mod
    // 256 = 5.
    EXPECT_EQ(keys.Delay, 5);
    EXPECT_FALSE(keys.RoundedOther);
    // Missing files give the defaults: Delay 0, RoundedOther true, ContactShare false.
    const tStartupKeys defaults = ReadStartupKeys(Path("none.ini"));
    EXPECT_EQ(defaults.Delay, 0);
    EXPECT_TRUE(defaults.RoundedOther);

    EXPECT_TRUE(ReadButtonSettings(Put("b.btn", "[MessagesWindow]\r\nContactShare=1\r\n")).ContactShare);
    EXPECT_FALSE(ReadButtonSettings(Path("none.btn")).ContactShare);
}

}  // namespace
}  // namespace kestrava
