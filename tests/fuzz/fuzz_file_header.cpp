// The file-data header and the receiver's state machine over a real socket.
// The input is a script of lines: "H" + a plain header (enciphered here, so
// that the fuzzer reaches past the cipher), "D" + raw data bytes, anything
// else sent as it is. The first byte picks the reception: its file count,
// total and state, and whether a picture was asked for. Whatever the stream,
// the receiver ends without a hang, leaves no part file behind, never counts
// beyond the offer, and writes only inside its folder.
#include "base/Base64.h"
#include "base/Rc6.h"
#include "files/FileHeader.h"
#include "files/FileReceiver.h"
#include "files/ReceiveFolder.h"
#include "net/Socket.h"
#include "net/WireLine.h"

#include <sys/socket.h>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <thread>

using namespace kestrava;

namespace {

constexpr int32_t kOwnUid = 12345678;
constexpr int32_t kContact = 20000002;

QByteArray Script(const QByteArray& input)
{
    QByteArray stream;
    for (const QByteArray& line : input.split('\n')) {
        if (line.startsWith('H'))
            stream += "KestravaF:" + EncodeBase64(EncipherText(line.mid(1), WireKey())) + ":\n";
        else if (line.startsWith('D'))
            stream += line.mid(1);
        else
            stream += line + '\n';
    }
    return stream;
}

void CheckHeaderParser(const QByteArray& text)
{
    const std::optional<tFileHeader> header = ParseFileHeader(text);
    if (!header) return;
    if (header->size < 0 || header->size > kFilePartSize || int(header->kind) >= kFileDataKindCount) std::abort();
    if (ParseFileHeader(FileHeaderText(*header)) != header) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static QTemporaryDir dir;
    static const tFolders folders(dir.filePath(QStringLiteral("program")), dir.filePath(QStringLiteral("data")));
    static const bool made = QDir().mkpath(folders.UserFolder(kOwnUid));
    (void)made;

    const uint8_t mode = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    CheckHeaderParser(input);

    tFileReceiver receiver({.ownUid = kOwnUid, .wireKey = WireKey(), .folders = folders, .stallTimeoutMs = 50}, {});
    const int count = 1 + (mode & 3);
    const int64_t total = (mode >> 2 & 7) * 700;
    receiver.Offer(kContact, "127.0.0.2", count, total, "x");
    const tReceiveRoot root = ReceivedFilesRoot(folders, kOwnUid, {}, nullptr, kContact);
    if (mode & 0x20) receiver.Start(root.Open(), root.Path());
    if (mode & 0x40) receiver.Expect(kContact, tFileDataKind(mode >> 7), "127.0.0.2", 60000);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    tSocket reading(pair[0]), writing(pair[1]);
    const QByteArray stream = Script(input);
    std::thread writer([&] {
        WriteAll(writing.Fd(), stream);
        writing.Close();
    });
    // The listener's loop: lines until a file-data line ends the connection.
    tLineReader reader(reading.Fd(), kMaxLineLength);
    QByteArray line;
    while (reader.ReadLine(line) == tLineReader::tResult::Line)
        if (line.startsWith(kFileLinePrefix) &&
            !receiver.ReceiveFileData(line.mid(kFileLinePrefixLength), reader, reading.Fd(), "127.0.0.2"))
            break;
    reading.Close();
    writer.join();

    const tReceptionStatus status = receiver.Status();
    if (status.received > status.total || status.filesDone > status.count) std::abort();
    if (receiver.CompletionPending() && (status.filesDone != count || status.received != total)) std::abort();
    // Every file lies in the contact's folder, and a part file is left only
    // as a stored picture or page.
    QStringList stored;
    while (const std::optional<tReceivedFiles> record = receiver.ReceivedFilesList().TakeFirst())
        stored << record->path;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(root.Path())) std::abort();
        if (path.endsWith(QLatin1String(".~tp")) && !stored.contains(path)) std::abort();
        QFile::remove(path);
    }
    return 0;
}
