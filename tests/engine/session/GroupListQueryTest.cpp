/*
 * Checks AskGroupList against a local station that plays back a scripted reply. The group names
 * come from one colon-separated line, and the request sent is always the single group-list line.
 * Malformed, oversized, unterminated or unreachable replies all give an empty list.
 */
#include "session/GroupListQuery.h"

#include "net/NetMessage.h"
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/AdminStation.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(GroupListQuery, RepliesAreReadUpToTheFirstEmptyName)
{
    struct tCase {
        const char* name;
        QByteArray reply;
        QList<QByteArray> groups;
    };
    // With its colon and CR, the longest name fills the line to the cap.
    const QByteArray longName(kMaxLineLength - 2, 'g');
    // An empty name ends the list, so "A::B:" keeps only A, and a leading colon keeps nothing. A
    // line one byte past the cap, or a reply whose line never ends before the station waits, drops
    // the whole reply, not just its tail.
    const tCase cases[] = {
        {"groups with CR LF", "\xc1\xf3\xf5:\xd1\xea\xeb\xe0\xe4:\r\n", {"\xc1\xf3\xf5", "\xd1\xea\xeb\xe0\xe4"}},
        {"bare LF", "A:B:\n", {"A", "B"}},
        {"last name without its colon", "A:B\r\n", {"A", "B"}},
        {"stops at an empty name", "A::B:\r\n", {"A"}},
        {"no groups", "\r\n", {}},
        {"empty first name", ":A:\r\n", {}},
        {"longest line", longName + ":\r\n", {longName}},
        {"line over the cap", longName + "g:\r\n", {}},
        {"no line end before the peer waits", "A:B:", {}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::tAdminStation station(c.reply);
        EXPECT_EQ(AskGroupList("127.0.0.2", station.Port(), 1000), c.groups);
        EXPECT_EQ(station.Request(), ComposeLine(kGetListOfGroups));
    }
}

TEST(GroupListQuery, NobodyListeningGivesNoGroups)
{
    uint16_t port;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of the block, so
        // the queries below find nobody on that port.
        const tSocket probe = ListenTcp("127.0.0.2", 0);
        port = LocalPort(probe.Fd());
    }
    EXPECT_TRUE(AskGroupList("127.0.0.2", port, 1000).isEmpty());
    EXPECT_TRUE(AskGroupList("not an address", port, 1000).isEmpty());
}

}  // namespace
}  // namespace kestrava
