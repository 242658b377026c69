// The listener's line reader over a real socket: any byte stream ends in
// lines, the end of the stream or an over-long line, never in a hang.
#include "net/Socket.h"
#include "net/WireLine.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

using namespace kestrava;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    tSocket reading(pair[0]), writing(pair[1]);
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    std::thread writer([&] {
        WriteAll(writing.Fd(), input);
        writing.Close();
    });
    tLineReader reader(reading.Fd(), kMaxLineLength);
    QByteArray line;
    qsizetype consumed = 0;
    tLineReader::tResult result;
    while ((result = reader.ReadLine(line)) == tLineReader::tResult::Line) {
        if (line.size() > kMaxLineLength || line.contains('\n')) std::abort();
        consumed += line.size() + 1;
    }
    if (result == tLineReader::tResult::Closed && consumed > input.size()) std::abort();
    reading.Close();  // a writer still blocked on a full socket fails now
    writer.join();
    return 0;
}
