/*
 * Checks the file-transfer header. One header must survive a round trip through a keyed wire line.
 * A table of texts pins which field fault each malformed header reports, and how accepted sizes,
 * CRCs and names are read. A line composed under a different key, or one that cannot be decoded,
 * must be refused.
 */
#include "base/Cp1251.h"
#include "files/FileHeader.h"
#include "net/WireLine.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(FileHeader, ALineComesBackAsTheHeaderItCarries)
{
    // The largest 32-bit CRC and a Cyrillic name containing a colon test the top of the CRC range
    // and the name's free-form tail.
    const tFileHeader header{0, 23456789,    tFileDataKind::LastPart,
                             1, 4294967295u, ToCp1251(QStringLiteral("Отчёт: март.txt"))};
    const QByteArray line = ComposeFileLine(header, WireKey());
    ASSERT_TRUE(line.startsWith("KestravaF:"));
    ASSERT_TRUE(line.endsWith(":\n"));
    EXPECT_EQ(line.count('\n'), 1);
    // Strips the 10-character "KestravaF:" prefix and the closing newline before opening the
    // payload.
    const auto back = OpenFileLine(line.mid(10).chopped(1), WireKey());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, header);
    // The plain text form lists the fields separated by colons, with the LastPart kind appearing
    // as 5.
    EXPECT_EQ(FileHeaderText(header), "0:23456789:5:1:4294967295:" + header.name);
}

TEST(FileHeader, FieldsAreCheckedAsTheReceiverNeedsThem)
{
    struct tCase {
        const char* text;
        tHeaderFault fault;  // None: accepted
        int64_t size = 0;
        uint32_t crc = 0;
        const char* name = "";
    };
    // Kinds 6, -1 and 33 are refused. A size must be plain decimal digits with no sign and at most
    // 2147483647. A missing or non-numeric CRC is a Crc fault. A bad leading field, or an empty
    // text, is a Fields fault.
    const tCase cases[] = {
        {"0:12345678:3:0:0:", tHeaderFault::None, 0, 0, ""},
        {"12345678:23456789:4:2147483647:0:big.iso", tHeaderFault::None, 2147483647, 0, "big.iso"},
        // The name is everything after the fifth field, colons included.
        {"0:1:3:5:7:a:b:c", tHeaderFault::None, 5, 7, "a:b:c"},
        // A CRC written signed, or beyond 32 bits, is the same number modulo 2^32.
        {"0:1:3:5:-1:x", tHeaderFault::None, 5, 4294967295u, "x"},
        {"0:1:3:5:4294967296:x", tHeaderFault::None, 5, 0, "x"},
        {"0:1:6:5:0:x", tHeaderFault::Kind},
        {"0:1:-1:5:0:x", tHeaderFault::Kind},
        {"0:1:33:5:0:x", tHeaderFault::Kind},
        {"0:1:3:2147483648:0:x", tHeaderFault::Size},
        {"0:1:3:-5:0:x", tHeaderFault::Size},
        {"0:1:3:+5:0:x", tHeaderFault::Size},
        {"0:1:3:18446744073709551621:0:x", tHeaderFault::Size},
        {"0:1:3::0:x", tHeaderFault::Size},
        {"0:1:3:12abc:0:x", tHeaderFault::Size},
        {"0:1:3:5:abc:x", tHeaderFault::Crc},
        {"0:1:3:5", tHeaderFault::Crc},
        {"x:1:3:5:0:x", tHeaderFault::Fields},
        {"0:99999999999:3:5:0:x", tHeaderFault::Fields},
        {"", tHeaderFault::Fields},
    };
    for (const tCase& c : cases) {
        // Preset to a fault so the test proves the parser also writes None on success.
        tHeaderFault fault = tHeaderFault::Fields;
        const auto header = ParseFileHeader(c.text, &fault);
        EXPECT_EQ(fault, c.fault) << c.text;
        // A header comes back exactly when no fault is reported.
        EXPECT_EQ(header.has_value(), c.fault == tHeaderFault::None) << c.text;
        if (!header) continue;
        EXPECT_EQ(header->size, c.size) << c.text;
        EXPECT_EQ(header->crc, c.crc) << c.text;
        EXPECT_EQ(header->name, QByteArray(c.name)) << c.text;
    }
}

TEST(FileHeader, ALineOfAnotherInstallationIsRefused)
{
    // The same kind of header composed under "OTHERKEY" must not open with WireKey.
    const QByteArray line = ComposeFileLine({0, 1, tFileDataKind::WholeFile, 5, 0, "x"}, "OTHERKEY");
    EXPECT_FALSE(OpenFileLine(line.mid(10).chopped(1), WireKey()));
    EXPECT_FALSE(OpenFileLine("not base64 at all", WireKey()));
}

}  // namespace
}  // namespace kestrava
