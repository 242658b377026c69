/*
 * Tests how tContactTable places announced contacts into groups, the cap of kMaxGroups, lookup by
 * UID and by address, and display names. Layout flattens the groups into "name:uid,uid|name:uid",
 * using the last two digits of each UID, so a whole arrangement can be compared in one string.
 */
#include "contacts/ContactTable.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

// The groups as "name:uid,uid|name:uid" for compact expectations.
QByteArray Layout(const tContactTable& t)
{
    QByteArray out;
    for (int g = 0; g < int(t.GroupTable.size()); ++g) {
        if (g) out += '|';
        out += t.GroupTable[size_t(g)].GroupName + ':';
        // UID % 100 keeps the last two digits, so 10000003 prints as 3; the cases rely on UIDs
        // that differ in those digits.
        for (int i : t.GroupMatrix[size_t(g)]) out += QByteArray::number(t.ContactTable[size_t(i)].UID % 100) + ',';
        // The trailing comma is chopped only when the group had members, so an empty group prints
        // as "name:".
        if (out.endsWith(',')) out.chop(1);
    }
    return out;
}

TEST(ContactTable, PlacesAnnouncedContactsIntoTheirGroups)
{
    // Each case replays its welcomes in order, and a repeated UID moves that contact. For example,
    // 1 goes to A, 2 to B and 3 to C; then 1 goes to C, which empties A, so A is removed, leaving
    // "B:2|C:3,1".
    const struct {
        const char* what;
        bool showGroups;
        std::vector<std::pair<int32_t, QByteArray>> welcomes;  // uid, group
        QByteArray layout;
    } cases[] = {
        {"a new group is created for a new contact", true, {{10000001, "Склад"}}, "Склад:1"},
        {"members keep their order", true, {{10000001, "A"}, {10000002, "B"}, {10000003, "A"}}, "A:1,3|B:2"},
        {"a move out of an emptied group removes it; later groups move up",
         true,
         {{10000001, "A"}, {10000002, "B"}, {10000003, "C"}, {10000001, "C"}},
         "B:2|C:3,1"},
        {"a move out of a group with members keeps it",
         true,
         {{10000001, "A"}, {10000002, "A"}, {10000001, "B"}},
         "A:2|B:1"},
        {"groups are told apart by exact name", true, {{10000001, "sales"}, {10000002, "Sales"}}, "sales:1|Sales:2"},
        {"without grouping everyone joins the general group",
         false,
         {{10000001, "A"}, {10000002, "B"}, {10000001, "C"}},
         "General:1,2"},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, so no case sees groups left by the one before.
        tContactTable t;
        for (const auto& [uid, group] : c.welcomes)
            t.PlaceContact(uid, "name", group, "10.0.0." + QByteArray::number(uid % 100), c.showGroups, "General");
        EXPECT_EQ(Layout(t), c.layout) << c.what;
        // Every group is expanded after placement.
        for (const tGroup& g : t.GroupTable) EXPECT_TRUE(g.Expanded) << c.what;
    }
}

TEST(ContactTable, TheGroupBeyondTheLastJoinsTheLast)
{
    tContactTable t;
    for (int g = 0; g < kMaxGroups; ++g)
        t.PlaceContact(10000000 + g, "n", "G" + QByteArray::number(g), "10.0.0.1", true, "General");
    ASSERT_EQ(int(t.GroupTable.size()), kMaxGroups);
    // The last group is collapsed first, to show that a contact sent into it opens it again.
    t.GroupTable.back().Expanded = false;
    // A new group name beyond the cap does not create a group; the contact joins the last group,
    // which then has 2 members.
    t.PlaceContact(20000000, "n", "one too many", "10.0.0.2", true, "General");
    EXPECT_EQ(int(t.GroupTable.size()), kMaxGroups);
    EXPECT_EQ(t.GroupMatrix[kMaxGroups - 1].size(), 2u);
    EXPECT_TRUE(t.GroupTable.back().Expanded);
}

TEST(ContactTable, FindsByUidAndAddressWithTheFirstMatch)
{
    tContactTable t;
    const auto a = t.PlaceContact(10000001, "Анна", "A", "10.0.0.5", true, "General");
    const auto b = t.PlaceContact(10000002, "Борис", "A", "10.0.0.5", true, "General");
    EXPECT_TRUE(a.nameChanged);
    EXPECT_EQ(t.FindContactByUid(10000002), b.index);
    EXPECT_EQ(t.FindContactByUid(10000003), -1);
    EXPECT_TRUE(t.ContactExists(10000001));
    EXPECT_EQ(t.FindContactByAddress("10.0.0.5"), a.index);  // two share it: the first
    // The first moves away: the address now finds the second.
    EXPECT_FALSE(t.PlaceContact(10000001, "Анна", "A", "10.0.0.6", true, "General").nameChanged);
    // Once the first contact moves to .6, the address .5 finds the second.
    EXPECT_EQ(t.FindContactByAddress("10.0.0.5"), b.index);
    EXPECT_EQ(t.FindContactByAddress("10.0.0.6"), a.index);
    t.PlaceContact(10000002, "Борис", "A", "10.0.0.6", true, "General");
    EXPECT_EQ(t.FindContactByAddress("10.0.0.5"), -1);
    // Both contacts share .6 now, and the first in table order is returned.
    EXPECT_EQ(t.FindContactByAddress("10.0.0.6"), a.index);
    // Clear empties the table, and neither lookup finds anything afterwards.
    t.Clear();
    EXPECT_EQ(t.FindContactByUid(10000001), -1);
    EXPECT_EQ(t.FindContactByAddress("10.0.0.6"), -1);
}

TEST(ContactTable, ShowsTheNickOverTheName)
{
    tContactTable t;
    const int i = t.PlaceContact(10000001, "Анна", "Бухгалтерия", "10.0.0.5", true, "General").index;
    // DisplayName gives the Name until a Nick is set, then the Nick; group names follow the same
    // rule with GroupNick.
    EXPECT_EQ(t.DisplayName(i), "Анна");
    t.ContactTable[size_t(i)].Nick = "Аня";
    EXPECT_EQ(t.DisplayName(i), "Аня");
    EXPECT_EQ(t.GroupDisplayName(0), "Бухгалтерия");
    t.GroupTable[0].GroupNick = "Бух";
    EXPECT_EQ(t.GroupDisplayName(0), "Бух");
}

}  // namespace
}  // namespace kestrava
