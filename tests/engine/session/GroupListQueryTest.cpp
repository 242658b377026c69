#include "session/GroupListQuery.h"

#include "net/NetMessage.h"
#include "net/Socket.h"
#include "net/WireLine.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <atomic>
#include <thread>

namespace kestrava {
namespace {

// The administrator's workstation as far as the query sees it: it takes
// one connection, reads the request and sends the scripted reply, then
// holds the connection open until the asking side closes it.
class tAdminStation {
public:
    explicit tAdminStation(QByteArray reply) : reply_(std::move(reply))
    {
        listening_ = ListenTcp("127.0.0.2", 0);
        port_ = LocalPort(listening_.Fd());
        thread_ = std::thread([this] { Serve(); });
    }
    ~tAdminStation()
    {
        listening_.Shutdown();
        if (thread_.joinable()) thread_.join();
    }
    uint16_t Port() const { return port_; }
    // Once the asking side has closed the connection.
    QByteArray Request()
    {
        thread_.join();
        return request_;
    }

private:
    void Serve()
    {
        const tSocket client(::accept(listening_.Fd(), nullptr, nullptr));
        if (!client.IsOpen()) return;
        const int fd = client.Fd();
        tLineReader reader(fd, kMaxLineLength);
        QByteArray line;
        if (reader.ReadLine(line) != tLineReader::tResult::Line) return;
        request_ = line;
        WriteAll(fd, reply_);
        char byte;
        while (::recv(fd, &byte, 1, 0) > 0) {
        }
    }

    QByteArray reply_;
    tSocket listening_;
    uint16_t port_ = 0;
    std::thread thread_;
    QByteArray request_;
};

TEST(GroupListQuery, RepliesAreReadUpToTheFirstEmptyName)
{
    struct tCase {
        const char* name;
        QByteArray reply;
        QList<QByteArray> groups;
    };
    // With its colon and CR, the longest name fills the line to the cap.
    const QByteArray longName(kMaxLineLength - 2, 'g');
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
        tAdminStation station(c.reply);
        EXPECT_EQ(AskGroupList("127.0.0.2", station.Port(), 1000), c.groups);
        EXPECT_EQ(station.Request(), ComposeLine(kGetListOfGroups));
    }
}

TEST(GroupListQuery, NobodyListeningGivesNoGroups)
{
    uint16_t port;
    {
        const tSocket probe = ListenTcp("127.0.0.2", 0);
        port = LocalPort(probe.Fd());
    }
    EXPECT_TRUE(AskGroupList("127.0.0.2", port, 1000).isEmpty());
    EXPECT_TRUE(AskGroupList("not an address", port, 1000).isEmpty());
}

}  // namespace
}  // namespace kestrava
