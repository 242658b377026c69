/*
 * Checks reading the workgroup from Samba configuration text and the local machine names.
 */
#include "app/Machine.h"

#include <gtest/gtest.h>

using namespace kestrava;

TEST(Machine, SambaWorkgroupComesFromTheGlobalSection)
{
    const struct {
        const char* conf;
        QByteArray expected;
    } cases[] = {
        {"[global]\n   workgroup = office\n", "OFFICE"},
        {"[global]\r\nWorkGroup=Office\r\n", "OFFICE"},
        {"workgroup = before\n[homes]\n", "BEFORE"},
        {"[global]\n; workgroup = commented\n# workgroup = also\n", ""},
        {"[homes]\nworkgroup = wrong\n[global]\nworkgroup = right\n", "RIGHT"},
        {"[global]\nworkgroups = other\n", ""},
        {"", ""},
    };
    // The key counts only in [global] or before any section, matches in any case but by whole
    // name, is skipped on lines starting with ; or #, and its value is upper-cased; with no match
    // the result is empty.
    for (const auto& c : cases) EXPECT_EQ(SambaWorkgroup(c.conf), c.expected) << c.conf;
}

TEST(Machine, ComputerNameIsShortAndLowerCase)
{
    const QByteArray name = ComputerName();
    EXPECT_EQ(name, name.toLower());
    EXPECT_FALSE(name.contains('.'));
    EXPECT_FALSE(LanGroupName().isEmpty());
}
