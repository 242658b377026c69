#pragma once
#include "net/Socket.h"
#include "net/WireLine.h"

#include <sys/socket.h>
#include <QByteArray>
#include <thread>

namespace kestrava::test {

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

}  // namespace kestrava::test
