/*
 * Checks the profile field helpers against fixed inputs: birthday text is parsed to and formatted
 * from a packed 32-bit value, AboutUser lines are split into appointment, phone, birthday and two
 * picture checksums and composed back, and the own profile is written to and read from an
 * INI-style settings file. Parsing and formatting are tested as a pair, so any date that parses
 * must print back to text that parses to the same value.
 */
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "profiles/ProfileFields.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace kestrava {
namespace {

constexpr int kThisYear = 2026;

// Packs a date the way the tests expect it: year from bit 20 up, month in bits 16 to 19, day in
// bits 11 to 15, and the low bits zero. For example, 7 March 1985 gives 1985 << 20 = 2081423360,
// plus 3 << 16 = 196608, plus 7 << 11 = 14336, for 2081634304.
int32_t Packed(int year, int month, int day)
{
    return int32_t((uint32_t(year) << 20) | (uint32_t(month) << 16) | (uint32_t(day) << 11));
}

TEST(ProfileFieldsTest, BirthdaysAreCheckedAsTheWindowChecksThem)
{
    const struct {
        const char* text;
        // nullopt means the text is refused; 0 is the value for no birthday at all.
        std::optional<int32_t> packed;
    } cases[] = {
        {"none", 0},
        {"07.03.1985", Packed(1985, 3, 7)},
        {"7.3", Packed(kNoBirthYear, 3, 7)},     // no year: 2400
        {"29.02", Packed(kNoBirthYear, 2, 29)},  // 2400 is a leap year
        {"29.02.2024", Packed(2024, 2, 29)},
        {"29.02.2023", std::nullopt},
        {"31.04.2000", std::nullopt},
        {"00.01.2000", std::nullopt},
        {"01.13.2000", std::nullopt},
        {"01.01.1899", std::nullopt},  // before 1900
        {"01.01.2027", std::nullopt},  // not born yet
        {"01.01.5000", std::nullopt},  // beyond the packed year's 12 bits
        {"01.01.-5", std::nullopt},
        {"1.1.2000.1", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseBirthdayText(QString::fromLatin1(c.text), kThisYear), c.packed) << c.text;
        // Only real dates are round-tripped, because 0 formats as "none", which is checked on its
        // own below.
        if (c.packed && *c.packed != 0) {
            // Back to text and again: the same date.
            EXPECT_EQ(ParseBirthdayText(BirthdayText(*c.packed), kThisYear), c.packed) << c.text;
        }
    }
    // A no-year value prints day and month only, zero-padded.
    EXPECT_EQ(BirthdayText(Packed(kNoBirthYear, 2, 29)), "29.02");
    EXPECT_EQ(BirthdayText(Packed(1985, 3, 7)), "07.03.1985");
    EXPECT_EQ(BirthdayText(int32_t(0)), "none");
    // The no-year date packs beyond 2^31: it is stored signed.
    EXPECT_LT(Packed(kNoBirthYear, 1, 1), 0);
}

TEST(ProfileFieldsTest, AboutUserIsReadAsUnsignedAndShortLinesAreRefused)
{
    // Every case shares this prefix: the appointment as Base64 of its Windows-1251 bytes and the
    // phone as Base64. Only the birthday and the two checksums vary.
    const QByteArray b64 = EncodeBase64(ToCp1251(QStringLiteral("Кассир"))) + ':' + EncodeBase64("12-34");
    const struct {
        QByteArray fields;
        bool valid;
        int32_t birthday;
        uint32_t mini, big;
    } cases[] = {
        {b64 + ":0:0:0", true, 0, 0, 0},
        {b64 + ":0:123", true, 0, 123, 0},                                      // the big photo's field missing
        {b64 + ":0:4294967295:2147483648", true, 0, 4294967295u, 2147483648u},  // unsigned, beyond 2^31
        {b64 + ":0:-1:-2", true, 0, 4294967295u, 4294967294u},                  // signed senders
        {b64 + ":0:4294967301:x", true, 0, 5, 0},                               // 64-bit: the low 32 bits
        {b64 + ":2516582400:1:1", true, int32_t(2516582400u), 1, 1},            // a birthday sent unsigned
        {b64 + ":-1778384896:1:1", true, int32_t(2516582400u), 1, 1},           // the same signed
        {b64 + ":soon:1:1", true, 0, 1, 1},
        {b64 + ":0", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<tAboutUserFields> parsed = ParseAboutUser(c.fields);
        // A birthday and the small checksum are the least a line must carry, and the big checksum
        // then reads as 0. With only the birthday after the prefix the line is refused and nothing
        // else is checked.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.fields.constData();
        if (!parsed) continue;
        EXPECT_EQ(parsed->appointment, ToCp1251(QStringLiteral("Кассир")));
        EXPECT_EQ(parsed->phone, "12-34");
        EXPECT_EQ(parsed->birthday, c.birthday) << c.fields.constData();
        EXPECT_EQ(parsed->miniCrc, c.mini) << c.fields.constData();
        EXPECT_EQ(parsed->bigCrc, c.big) << c.fields.constData();
    }
    // The birthday is written as given, the checksums as unsigned decimal, and a missing big
    // checksum as 0.
    EXPECT_EQ(ComposeAboutUser(QStringLiteral("Кассир"), "12-34", -1778384896, 4294967295u, std::nullopt),
              b64 + ":-1778384896:4294967295:0");
}

TEST(ProfileFieldsTest, TheOwnProfileKeepsItsKeysInTheSettingsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("11.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Another section and an unrelated key in [AboutUser] are present so the test can show that
    // writing the profile keeps them.
    file.write("[Main]\r\nLanguageFile=Russian\r\n[AboutUser]\r\nUserNick=kot\r\n");
    file.close();

    tOwnAbout about;
    about.appointment = QStringLiteral("  Бухгалтер ");
    about.phone = QStringLiteral("22-33");
    about.birthday = Packed(kNoBirthYear, 2, 29);
    // The line break and the colon must survive the file. The 600 extra characters push the text
    // past kMaxAboutSelf, so it comes back cut to that length.
    about.aboutSelf = QStringLiteral("Строка\r\nещё: одна") + QString(600, u'x');
    about.miniPhotoFile = QStringLiteral("/home/a/кот.png");
    ASSERT_TRUE(WriteOwnAbout(path, about));

    const tOwnAbout read = ReadOwnAbout(path);
    EXPECT_EQ(read.appointment, QStringLiteral("Бухгалтер"));
    EXPECT_EQ(read.phone, about.phone);
    EXPECT_EQ(read.birthday, about.birthday);
    EXPECT_EQ(read.aboutSelf.size(), kMaxAboutSelf);
    EXPECT_TRUE(read.aboutSelf.startsWith(QStringLiteral("Строка\r\nещё: одна")));
    EXPECT_EQ(read.miniPhotoFile, about.miniPhotoFile);
    EXPECT_TRUE(read.bigPhotoFile.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("UserNick=kot"));              // the rest stays
    // Packed(2400, 2, 29) is 2516582400 + 131072 + 59392 = 2516772864, which is written as that
    // value minus 2^32.
    EXPECT_TRUE(text.contains("UserBirthday=-1778194432"));  // signed decimal
}

}  // namespace
}  // namespace kestrava
