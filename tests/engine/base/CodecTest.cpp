/*
 * Checks the byte-level codecs against literal expectations: lenient Base64 and its round trip,
 * Windows-1251 conversion, colon-field splitting, strict decimal parsing, the block cipher's
 * padding and key folding, and the wire line and wire key. Each test builds its own inputs inline
 * and shares no state with the others. ComposeLine and OpenLine are always used as a pair, so the
 * wire-line tests check the shape of a composed line and that opening it gives the payload back.
 */
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "base/Rc6.h"
#include "net/WireLine.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(Base64, DecodesLeniently)
{
    // Each case pairs an input text with the bytes it must decode to. In "TWFuTQ" the trailing
    // two-character group is dropped, just like the three-character "TWF".
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"TWFu", "Man"},
        {"TW=u", "M"},            // a pad mark in the third place ends decoding
        {"TWE=TWFu", "Ma"},       // ... also when data follows it
        {"TW Fu", "Man"},         // blanks are skipped
        {"T\r\nW\tF u!", "Man"},  // so is anything outside the alphabet
        {"TWF", ""},              // an incomplete group is dropped
        {"TWFuTQ", "Man"},
        {"", ""},
        {"!!!", ""},
        {"====", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
}

TEST(Base64, EncodesWindows1251Text)
{
    // The word goes through ToCp1251 first, so the expected text is the Base64 of its single-byte
    // Windows-1251 form, not of UTF-8.
    EXPECT_EQ(EncodeBase64(ToCp1251(QStringLiteral("Привет"))), "z/Do4uXy");
    EXPECT_EQ(EncodeBase64({}), "");
    // Lengths 0 to 39 cover every remainder modulo 3 many times, so each way the encoder can end a
    // group is decoded back.
    for (int length = 0; length < 40; ++length) {
        QByteArray bytes;
        // The byte at each position depends on both the position and the length, wrapping through
        // char.
        for (int i = 0; i < length; ++i) bytes.append(char(i * 37 + length));
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes);
    }
}

TEST(Cp1251, RoundTripsEveryByteButTheUnassignedOne)
{
    // Bytes 1 to 255 except 0x98 must survive FromCp1251 followed by ToCp1251; byte 0 is not part
    // of the set.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x98) all.append(char(b));
    EXPECT_EQ(ToCp1251(FromCp1251(all)), all);
    // The expected string is the first four letters of the literal followed by two more, which
    // gives six characters for the six input bytes.
    EXPECT_EQ(FromCp1251("\xC0\xE1\xE2\xB8\xA8\xB9"), QStringLiteral("Абвёё").left(4) + QStringLiteral("Ё№"));
    // Characters outside the code page become "?".
    EXPECT_EQ(ToCp1251(QStringLiteral("日本")), "??");
    // One "?" per character: a surrogate pair is one, a lone surrogate too.
    EXPECT_EQ(ToCp1251(QStringLiteral("a😀b")), "a?b");
    EXPECT_EQ(ToCp1251(QString(QChar(0xD83D)) + u'x'), "?x");
    EXPECT_EQ(ToCp1251(QString(QChar(0xDE00))), "?");
}

TEST(NextField, SplitsAtColonsAndRunsEmptyPastTheEnd)
{
    // NextField consumes rest in place. For "a::b" it yields a, then the empty field between the
    // colons, then b.
    QByteArray rest = "a::b";
    EXPECT_EQ(NextField(rest), "a");
    EXPECT_EQ(NextField(rest), "");
    EXPECT_EQ(NextField(rest), "b");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NextField(rest), "");
}

TEST(ParseInt32, AcceptsOnlyWholeDecimalNumbersInRange)
{
    EXPECT_EQ(ParseInt32("0"), 0);
    EXPECT_EQ(ParseInt32("-1"), -1);
    EXPECT_EQ(ParseInt32("+17"), 17);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
    // Every form outside a signed decimal: empty, a bare sign, trailing letters, blanks on either
    // side, one past INT32_MAX, a hex prefix and twenty digits.
    for (const char* bad : {"", "-", "12a", " 1", "1 ", "2147483648", "0x10", "99999999999999999999"})
        EXPECT_FALSE(ParseInt32(bad)) << bad;
}

TEST(ParseByteCount, AcceptsPlainDigitsUpToTheLimitWithoutWrapping)
{
    // The second argument is an inclusive upper limit, so "10" passes with limit 10 and "11"
    // fails. Leading zeros are accepted (see the next line) but any sign is rejected.
    EXPECT_EQ(ParseByteCount("0", 10), 0);
    EXPECT_EQ(ParseByteCount("10", 10), 10);
    EXPECT_EQ(ParseByteCount("0002147483647", 2147483647), 2147483647);
    EXPECT_EQ(ParseByteCount("9223372036854775807", INT64_MAX), INT64_MAX);
    for (const char* bad : {"", "11", "-1", "+1", "1 ", "1a"}) EXPECT_FALSE(ParseByteCount(bad, 10)) << bad;
    // Past 64 bits, where a plain accumulation would wrap to a small number.
    EXPECT_FALSE(ParseByteCount("18446744073709551617", INT64_MAX));
    // One past INT64_MAX is refused even though it still fits in 64 unsigned bits.
    EXPECT_FALSE(ParseByteCount("9223372036854775808", INT64_MAX));
}

TEST(Cipher, PadsWithOneToSixteenZeroBytes)
{
    const QByteArray key = "SOMEKEY";
    for (int length : {0, 1, 15, 16, 17, 31, 32}) {
        const QByteArray plain(length, 'x');
        const QByteArray cipher = EncipherText(plain, key);
        // At least one byte of padding is always added. Length 0 gives 16, 15 gives 16, 16 gives
        // 32, 17 gives 32, and 32 gives 48.
        EXPECT_EQ(cipher.size(), (length / 16 + 1) * 16) << length;
        const QByteArray back = DecipherText(cipher, key);
        EXPECT_EQ(back.left(length), plain);
        EXPECT_EQ(back.mid(length), QByteArray(cipher.size() - length, '\0'));
    }
}

TEST(Cipher, CopiesAShortTailAndAnEmptyKeyUnchanged)
{
    // The 7-byte payload enciphers to 16 bytes. The 4 plain bytes appended after it are shorter
    // than a block and come back unchanged.
    const QByteArray damaged = EncipherText("payload", "k") + "tail";
    EXPECT_TRUE(DecipherText(damaged, "k").endsWith("tail"));
    EXPECT_EQ(DecipherText("0123456789abcdef", {}), "0123456789abcdef");
}

TEST(Cipher, FoldsKeysLongerThanSixtyFourBytes)
{
    const QByteArray key10 = "0123456789";
    QByteArray key64;
    while (key64.size() < 64) key64 += key10;
    // key64 is key10 repeated and cut to exactly 64 bytes.
    key64.truncate(64);
    const QByteArray block(16, 'q');
    // A short key is the same as that key repeated to 64 bytes ...
    EXPECT_EQ(EncipherText(block, key10), EncipherText(block, key64));
    // ... but 128 bytes fold each word into itself and differ from 64.
    EXPECT_NE(EncipherText(block, key64 + key64), EncipherText(block, key64));
}

TEST(WireLine, WorkedExampleHasTheDocumentedShape)
{
    const QByteArray payload = "0:40506070:52637485:AreYouActive";
    // The payload is exactly two 16-byte blocks, which fixes the line length checked below.
    ASSERT_EQ(payload.size(), 32);
    const QByteArray line = ComposeLine(payload);
    EXPECT_TRUE(line.startsWith("Kestrava:"));
    EXPECT_EQ(line.size(), 9 + 64);
    EXPECT_FALSE(line.contains('='));
    EXPECT_EQ(OpenLine(line), payload);
    // OpenLine accepts the line with or without the 9-byte "Kestrava:" prefix.
    EXPECT_EQ(OpenLine(line.mid(9)), payload);
}

TEST(WireLine, OpeningStripsTrailingBlanksAndControls)
{
    EXPECT_EQ(OpenLine(ComposeLine("0:1:2:Welcome:text  \t")), "0:1:2:Welcome:text");
    EXPECT_EQ(OpenLine(ComposeLine({})), "");
    // Undecodable text gives the same bytes on every call instead of an error.
    EXPECT_EQ(OpenLine("Kestrava:garbage"), OpenLine("Kestrava:garbage"));  // no failure, just bytes
}

TEST(WireKey, IsDerivedFromTheConstantAsUpperCaseHex)
{
    // The constant is scaled by 10^18, truncated and written in upper-case hex: 1.0 gives the hex
    // of 10^18 and 0.5 gives half of it.
    EXPECT_EQ(DeriveWireKey(1.0L), "DE0B6B3A7640000");
    EXPECT_EQ(DeriveWireKey(0.5L), "6F05B59D3B20000");
    // 2^-50 * 10^18 = 888.17...: truncated, then widened to five digits.
    EXPECT_EQ(DeriveWireKey(0.00000000000000088817841970012523233890533447265625L), "00378");
    const QByteArray key = WireKey();
    EXPECT_GE(key.size(), 5);
    EXPECT_LE(key.size(), 16);
    // The installed key must be 5 to 16 characters, all of them upper-case hex digits.
    for (char ch : key) EXPECT_TRUE(QByteArray("0123456789ABCDEF").contains(ch)) << key.constData();
}

}  // namespace
}  // namespace kestrava
