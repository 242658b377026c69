#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace kestrava {

// A thin owner of a POSIX socket descriptor.
class tSocket {
public:
    tSocket() = default;
    explicit tSocket(int fd) : fd_(fd) {}
    tSocket(tSocket&& other) noexcept : fd_(other.Release()) {}
    tSocket& operator=(tSocket&& other) noexcept;
    tSocket(const tSocket&) = delete;
    tSocket& operator=(const tSocket&) = delete;
    ~tSocket() { Close(); }

    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();
    void Close();
    // Wakes a thread blocked on this socket without closing the descriptor.
    void Shutdown() const;

private:
    int fd_ = -1;
};

std::optional<uint32_t> ParseIPv4(const QByteArray& dotted);  // host byte order
QByteArray FormatIPv4(uint32_t hostOrder);

// Connects with a time-out, the source address bound first when given.
// Writes on the result time out after sendTimeoutMs.
tSocket ConnectTcp(const QByteArray& address, uint16_t port, const QByteArray& sourceAddress, int timeoutMs,
                   int sendTimeoutMs = 10000);
// Starts connecting without waiting: the socket is non-blocking and becomes
// writable once the attempt is over, which ConnectSucceeded then judges.
// Empty when the attempt failed at once.
tSocket StartConnectTcp(const QByteArray& address, uint16_t port, const QByteArray& sourceAddress);
bool ConnectSucceeded(int fd);
// Whether the other side has closed or reset the connection, asked without
// waiting and without reading anything.
bool PeerClosed(int fd);

// A listening socket; an empty address means every interface.
tSocket ListenTcp(const QByteArray& address, uint16_t port, int* error = nullptr);

// Writes everything or fails; never raises SIGPIPE.
bool WriteAll(int fd, const QByteArray& data);
// Writes without ever blocking; a full send buffer counts as a failure.
bool WriteAllNow(int fd, const QByteArray& data);

void SetKeepAlive(int fd, int idleSeconds, int intervalSeconds, int probes);
void SetSendTimeout(int fd, int milliseconds);
void SetReceiveTimeout(int fd, int milliseconds);
QByteArray PeerAddress(int fd);  // empty when it cannot be read
uint16_t LocalPort(int fd);

// Reads LF-terminated lines with a length cap; keeps the bytes read past a
// line so that raw data following a header line can be taken afterwards.
class tLineReader {
public:
    enum class tResult { Line, Closed, TooLong };

    tLineReader(int fd, qsizetype maxLine) : fd_(fd), maxLine_(maxLine) {}
    // The line without LF and without one CR before it.
    tResult ReadLine(QByteArray& line);
    // Whether a whole line is already buffered, so that ReadLine will not wait.
    bool HasLine() const { return buffer_.indexOf('\n', start_) >= 0; }
    // Up to maxBytes raw bytes, buffered ones first; 0 at the end of the
    // stream or on a failure (errno tells which: 0, or EAGAIN once a receive
    // time-out ran out).
    qsizetype ReadRaw(char* into, qsizetype maxBytes);

private:
    bool Fill();

    int fd_;
    qsizetype maxLine_;
    QByteArray buffer_;
    qsizetype start_ = 0;
};

}  // namespace kestrava
