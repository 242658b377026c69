/*
 * Integration tests of file transfer between workstations on loopback addresses. Real tWorkstation
 * sessions, or a tFakePeer that listens and writes raw protocol and file lines, exchange offers,
 * WaitingFile replies, file headers and data. The tests check folder trees, byte equality, CRC
 * reports, refusal reasons and the state sequences that tEvents records. Station starts a session
 * with an empty scan range and keeps it in stations_ until the test ends; Befriend, SetAutoReceive
 * and AcceptedOffer build up a reception step by step. Some tests drive TFileSendingThread
 * directly against a plain listening socket and read its line-up of headers off the wire.
 */
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Crc32.h"
#include "base/Rc6.h"
#include "files/FileHeader.h"
#include "net/Listener.h"
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <sys/mount.h>
#include <sys/socket.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include <mutex>
#include <random>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

QByteArray RandomBytes(qsizetype size, unsigned seed)
{
    // Seeded, so the same seed gives the same bytes on every run; char() keeps the low byte of
    // each 32-bit draw.
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) b = char(random());
    return bytes;
}

// Creates the parent folders and truncates any old content. It returns the path so calls can sit
// inside a list, and it still returns it when opening fails.
QString Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

QByteArray Take(const QString& path)
{
    QFile f(path);
    // A missing file reads as a marker, so it shows up in a failed comparison instead of passing
    // as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file and folder below root, relative, sorted.
QStringList Tree(const QString& root)
{
    QStringList entries;
    // Hidden and system entries are included so no leftover escapes the comparison; sorting makes
    // the result independent of directory order.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// What the file subsystem of one workstation told, as the console prints it.
struct tEvents {
    // Each signal appends one line to its list in arrival order, so a test can compare the whole
    // sequence, such as waiting, sending, completed.
    explicit tEvents(tFileTransfers& transfers)
    {
        QObject::connect(&transfers, &tFileTransfers::sendStateChanged,
                         [this](int32_t, tSendState s) { sent << QString::fromLatin1(StateWord(s)); });
        QObject::connect(&transfers, &tFileTransfers::receiveStateChanged,
                         [this](int32_t, tReceiveState s) { received << QString::fromLatin1(StateWord(s)); });
        QObject::connect(&transfers, &tFileTransfers::fileReceived,
                         [this](int32_t, qint64 size, quint32 crc, bool ok, const QString& path) {
                             // One entry per file as "size crc ok path"; ok prints as 1 or 0,
                             // which is why tests filter for " 1 ".
                             files << QStringLiteral("%1 %2 %3 %4").arg(size).arg(crc).arg(ok).arg(path);
                         });
        QObject::connect(&transfers, &tFileTransfers::fileRefused, [this](const QByteArray&, const QByteArray& reason) {
            refused << QString::fromLatin1(reason);
        });
        QObject::connect(&transfers, &tFileTransfers::offerReceived,
                         [this](int32_t, int count, qint64 total, const QByteArray& name) {
                             // For example "3 3145737 empty.dat": the file count, the total size
                             // in bytes, and the name decoded from CP1251.
                             offers << QStringLiteral("%1 %2 %3").arg(count).arg(total).arg(FromCp1251(name));
                         });
    }
    QStringList sent, received, files, refused, offers;
};

// A peer of the test's own making on 127.0.0.<host>: it hears the protocol
// lines sent to it and writes whatever the test wants on the wire.
class tFakePeer {
public:
    tFakePeer(int host, int32_t uid, uint16_t port) : address_("127.0.0." + QByteArray::number(host)), uid_(uid)
    {
        tListener::tHooks hooks;
        // The listener's threads call this hook, so heard_ is only touched under the mutex;
        // returning the count reports every payload as taken.
        hooks.handOver = [this](std::span<const QByteArray> payloads, const QByteArray&) {
            std::lock_guard lock(mutex_);
            for (const QByteArray& payload : payloads) heard_ << payload;
            return payloads.size();
        };
        listener_ = std::make_unique<tListener>(std::move(hooks));
        EXPECT_TRUE(listener_->Start(address_, port));
    }
    // The commands heard, without the header.
    QStringList Heard()
    {
        std::lock_guard lock(mutex_);
        QStringList commands;
        // A payload reads "to:id:from:command:...", so field 3 is the command; value gives an
        // empty string when there are fewer fields.
        for (const QByteArray& payload : heard_) commands << QString::fromLatin1(payload.split(':').value(3));
        return commands;
    }
    tSocket Connect(const tWorkstation& to) const { return ConnectTcp(to.address, to.session->Port(), address_, 2000); }
    // A protocol line to the workstation, as this peer's user.
    void Say(const tWorkstation& to, const QByteArray& commandAndArguments) const
    {
        // Every line goes over a connection of its own, with the fixed message id 10000001.
        tSocket sock = Connect(to);
        WriteAll(sock.Fd(), ComposeLine(QByteArray::number(to.Uid()) + ":10000001:" + QByteArray::number(uid_) + ':' +
                                        commandAndArguments) +
                                "\r\n");
    }
    QByteArray Line(const tWorkstation& to, tFileDataKind kind, const QByteArray& data, const QByteArray& name,
                    std::optional<uint32_t> crc = std::nullopt) const
    {
        // A whole file or a last part gets the CRC of the data passed, unless an explicit crc is
        // given; any other kind carries 0.
        const bool whole = kind == tFileDataKind::WholeFile || kind == tFileDataKind::LastPart;
        return ComposeFileLine({to.Uid(), uid_, kind, data.size(),
                                crc     ? *crc
                                : whole ? UpdateCrc32(0, data.constData(), size_t(data.size()))
                                        : 0u,
                                name},
                               WireKey());
    }
    const QByteArray& Address() const { return address_; }
    int32_t Uid() const { return uid_; }

private:
    QByteArray address_;
    int32_t uid_;
    std::mutex mutex_;
    QList<QByteArray> heard_;
    // Last, so that it stops (and its threads stop writing heard_) first.
    std::unique_ptr<tListener> listener_;
};

// Whether the workstation closed the connection (a refused header, or the
// end of its data).
bool Closed(const tSocket& sock)
{
    // Polls a non-blocking recv: 0 means the peer closed, and an error other than EAGAIN or
    // EWOULDBLOCK means the connection is gone. A byte that arrives is read and dropped. If
    // WaitFor runs out of time the result stays false.
    bool closed = false;
    WaitFor([&] {
        char byte;
        const ssize_t n = ::recv(sock.Fd(), &byte, 1, MSG_DONTWAIT);
        closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        return closed;
    });
    return closed;
}

class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_ = test::FreeLoopbackPort(5);
        ASSERT_NE(port_, 0);
    }

    // The default stall time-out of 60000 ms keeps a slow machine from ending a reception; one
    // test passes 700 to make stalls end it.
    tWorkstation& Station(int host, int64_t partSize = kFilePartSize, int stallMs = 60000)
    {
        auto station = std::make_unique<tWorkstation>(tWorkstation::tOptions{
            .host = host, .port = port_, .filePartSize = partSize, .fileStallTimeoutMs = stallMs});
        tSettings& settings = station->session->Settings();
        settings.AutoScan = false;
        settings.ReScan = 0;
        settings.StartIP = QStringLiteral("0.0.0.1");  // nothing to scan
        settings.FinishIP = QStringLiteral("0.0.0.0");
        // Started only after the settings are changed, so the session starts with no scan.
        EXPECT_TRUE(station->session->Start());
        // Each station lives behind a unique_ptr, so the returned reference stays valid when the
        // vector grows.
        stations_.push_back(std::move(station));
        return *stations_.back();
    }
    // Makes the peer a contact of the station.
    static void Befriend(tWorkstation& station, int32_t uid, const QByteArray& address)
    {
        tContacts& contacts = station.session->Contacts();
        const int index = contacts.PlaceContact(uid, "user", "Office", address, true, "General").index;
        // The new contact is marked Online.
        contacts.SetStatus(index, tStatusesOnline::Online);
    }
    static void SetAutoReceive(tWorkstation& station, int32_t uid, bool subfolders)
    {
        // Read, change and save again, so the contact's other settings are kept.
        tContactSettings settings = station.session->ContactSettings().Settings(uid);
        settings.AutoReceiveFiles = true;
        settings.FilesInSubfolders = subfolders;
        station.session->ContactSettings().Save(uid, settings);
    }
    // A reception from the fake peer that the station has accepted.
    void AcceptedOffer(tWorkstation& b, tFakePeer& peer, tEvents& events, int count, qint64 total,
                       const QByteArray& name = "x")
    {
        // The offer comes over the wire; the test waits for the offer event, accepts without a
        // dated sub-folder, and waits for the peer to hear WaitingFile. Only then is the reception
        // in the Receiving state.
        peer.Say(b, "GetFilesByNet:" + QByteArray::number(count) + ':' + name + ':' + QByteArray::number(total));
        ASSERT_TRUE(WaitFor([&] { return !events.offers.isEmpty(); }));
        b.session->Files().AcceptFiles(false);
        ASSERT_TRUE(WaitFor([&] { return peer.Heard().contains(QStringLiteral("WaitingFile")); }));
        ASSERT_EQ(b.session->Files().Receiving().state, tReceiveState::Receiving);
    }
    QString DataRoot(const tWorkstation& station) const { return station.session->Folders().DataFolder(); }

    uint16_t port_ = 0;
    std::vector<std::unique_ptr<tWorkstation>> stations_;
};

TEST_F(FileTransferTest, TwoStationsExchangeFilesByteForByteManuallyAndAutomatically)
{
    tWorkstation& a = Station(2);
    tWorkstation& b = Station(3);
    Befriend(a, b.Uid(), b.address);
    Befriend(b, a.Uid(), a.address);
    tEvents onA(a.session->Files()), onB(b.session->Files());
    const QString outbox = a.dir.filePath(QStringLiteral("outbox"));
    const QString cyrillic = QStringLiteral("Отчёт за март.txt");
    // An empty file, 3 MiB of random bytes, and a Cyrillic file name whose content is CP1251 text.
    const QStringList paths{Put(outbox + QStringLiteral("/empty.dat"), {}),
                            Put(outbox + QStringLiteral("/binary.bin"), RandomBytes(3 << 20, 1)),
                            Put(outbox + u'/' + cyrillic, ToCp1251(QStringLiteral("Итого: 42")))};

    ASSERT_EQ(a.session->Files().OfferFiles(b.Uid(), paths), QString());
    ASSERT_TRUE(WaitFor([&] { return !onB.offers.isEmpty(); }));
    // The offer names the first file and the sum of sizes: 0 + 3145728 + 9 (nine one-byte CP1251
    // characters) = 3145737.
    EXPECT_EQ(onB.offers, QStringList{QStringLiteral("3 3145737 empty.dat")});
    b.session->Files().AcceptFiles(false);  // no dated sub-folder
    ASSERT_TRUE(WaitFor([&] {
        return onA.sent.endsWith(QStringLiteral("completed")) && onB.received.endsWith(QStringLiteral("completed"));
    }));
    EXPECT_EQ(onA.sent,
              (QStringList{QStringLiteral("waiting"), QStringLiteral("sending"), QStringLiteral("completed")}));
    EXPECT_EQ(onB.received,
              (QStringList{QStringLiteral("waiting"), QStringLiteral("receiving"), QStringLiteral("completed")}));
    // The folder is joined directly to a file name below, so it ends with a separator.
    const QString folder = b.session->Files().ReceivedFilesFolder(a.Uid());
    EXPECT_EQ(Tree(folder), (QStringList{QStringLiteral("binary.bin"), QStringLiteral("empty.dat"), cyrillic}));
    ASSERT_EQ(onB.files.size(), 3);
    for (const QString& path : paths) {
        const QString stored = folder + QFileInfo(path).fileName();
        EXPECT_EQ(Take(stored), Take(path)) << stored.toStdString();
        // Each stored file was reported with its own size and CRC and ok flag 1.
        EXPECT_TRUE(onB.files.contains(
            QStringLiteral("%1 %2 1 %3").arg(QFileInfo(path).size()).arg(FileCrc32(path)).arg(stored)));
    }

    // Automatically, into a folder named by the time of the reception.
    SetAutoReceive(b, a.Uid(), true);
    ASSERT_EQ(a.session->Files().OfferFiles(b.Uid(), paths.mid(1)), QString());
    // Three state events per side from the first exchange and three more from this one make six.
    ASSERT_TRUE(WaitFor([&] { return onB.received.size() == 6 && onA.sent.size() == 6; }));
    EXPECT_EQ(onB.received.last(), QStringLiteral("completed"));
    EXPECT_EQ(onA.sent.last(), QStringLiteral("completed"));
    // Automatic reception with sub-folders puts the files in a sub-folder, named by the reception
    // time, inside the contact's folder.
    const QString dated = folder + QStringLiteral("2026.03.10__10.20.00/");
    EXPECT_EQ(Take(dated + cyrillic), Take(paths[2]));
    EXPECT_EQ(Take(dated + QStringLiteral("binary.bin")), Take(paths[1]));
    // Any dialog the receiver showed fails the test with its text.
    for (const auto& dialog : b.frontend.dialogs) ADD_FAILURE() << dialog.text.toStdString();
}

TEST_F(FileTransferTest, AFileLargerThanAPartTravelsInPartsAndEveryOneArrivesWhole)
{
    // The sender splits files into 1000-byte parts; the receiver keeps the default.
    tWorkstation& a = Station(2, 1000);
    tWorkstation& b = Station(3);
    Befriend(a, b.Uid(), b.address);
    Befriend(b, a.Uid(), a.address);
    SetAutoReceive(b, a.Uid(), false);
    tEvents onB(b.session->Files());
    const QString outbox = a.dir.filePath(QStringLiteral("outbox"));
    // Three parts, exactly two parts, exactly one part, nothing.
    const QStringList paths{Put(outbox + QStringLiteral("/a"), RandomBytes(2500, 2)),
                            Put(outbox + QStringLiteral("/b"), RandomBytes(2000, 3)),
                            Put(outbox + QStringLiteral("/c"), RandomBytes(1000, 4)),
                            Put(outbox + QStringLiteral("/d"), {})};
    ASSERT_EQ(a.session->Files().OfferFiles(b.Uid(), paths), QString());
    ASSERT_TRUE(WaitFor([&] { return onB.received.endsWith(QStringLiteral("completed")); }));
    const QString folder = b.session->Files().ReceivedFilesFolder(a.Uid());
    for (const QString& path : paths) EXPECT_EQ(Take(folder + QFileInfo(path).fileName()), Take(path));
    // Counts the entries whose ok flag is 1; all four files must match their CRC.
    EXPECT_EQ(onB.files.filter(QStringLiteral(" 1 ")).size(), 4);  // every CRC matched
}

// The sender's own line-up of parts, read off the wire.
TEST_F(FileTransferTest, TheSenderSplitsAtThePartSizeAndTheLastPartCarriesTheWholeCrc)
{
    const QByteArray data = RandomBytes(2500, 5);
    QTemporaryDir dir;
    const QString big = Put(dir.filePath(QStringLiteral("big")), data);
    const QString exact = Put(dir.filePath(QStringLiteral("exact")), data.left(1000));
    const QString empty = Put(dir.filePath(QStringLiteral("empty")), {});
    tSocket server = ListenTcp("127.0.0.4", port_);
    ASSERT_TRUE(server.IsOpen());
    // Written by the sending thread.
    std::atomic<bool> finished = false, ok = false;
    TFileSendingThread thread({.address = "127.0.0.4",
                               .port = port_,
                               .receiverUid = 22222222,
                               .ownUid = 11111111,
                               .wireKey = WireKey(),
                               .files = {{big, "big", 2500}, {exact, "exact", 1000}, {empty, "empty", 0}},
                               .total = 3500,
                               .partSize = 1000},
                              {.finished = [&](bool sent) {
                                  ok = sent;
                                  finished = true;
                              }});
    thread.Start();
    // Blocks until the sending thread connects.
    tSocket peer(::accept(server.Fd(), nullptr, nullptr));
    tLineReader reader(peer.Fd(), kMaxLineLength);
    QStringList headers;
    QByteArray line;
    QByteArray stream;
    // Reads header lines until the reader gives anything but a line, which happens once the sender
    // is done and closes.
    while (reader.ReadLine(line) == tLineReader::tResult::Line) {
        // Skips the 10-byte "KestravaF:" prefix before opening the header.
        const auto header = OpenFileLine(line.mid(10), WireKey());
        ASSERT_TRUE(header);
        headers << QString::fromLatin1(FileHeaderText(*header));
        QByteArray chunk(header->size, Qt::Uninitialized);
        // Reads exactly the size the header gives, whether the bytes already sit in the reader's
        // buffer or are still on the socket.
        for (qsizetype got = 0; got < chunk.size();) got += reader.ReadRaw(chunk.data() + got, chunk.size() - got);
        stream += chunk;
    }
    peer.Close();
    ASSERT_TRUE(WaitFor([&] { return finished.load(); }));
    EXPECT_TRUE(ok.load());
    const uint32_t whole = UpdateCrc32(0, data.constData(), 2500);
    const uint32_t first = UpdateCrc32(0, data.constData(), 1000);
    // The 2500 bytes split as 1000, 1000 and 500. The first two parts are kind 4 with CRC 0, and
    // the last is kind 5 with the CRC of all 2500 bytes. The 1000-byte file fits in one kind 3
    // header with its own CRC; the empty file gets kind 3 with size 0 and CRC 0.
    EXPECT_EQ(headers, (QStringList{QStringLiteral("22222222:11111111:4:1000:0:big"),
                                    QStringLiteral("22222222:11111111:4:1000:0:big"),
                                    QStringLiteral("22222222:11111111:5:500:%1:big").arg(whole),
                                    QStringLiteral("22222222:11111111:3:1000:%1:exact").arg(first),
                                    QStringLiteral("22222222:11111111:3:0:0:empty")}));
    // The empty file adds no bytes to the stream.
    EXPECT_EQ(stream, data + data.left(1000));
}

// A receiver that takes the connection and then reads nothing: the sender's
// writes give up after their time-out instead of hanging for ever.
TEST_F(FileTransferTest, TheSenderGivesUpOnAReceiverThatStopsReading)
{
    QTemporaryDir dir;
    // 32 MiB is meant to outlast what the sockets buffer, so the sender's writes block on a
    // receiver that never reads; each write gives up after 500 ms.
    const QString big = Put(dir.filePath(QStringLiteral("big")), RandomBytes(32 << 20, 6));
    tSocket server = ListenTcp("127.0.0.4", port_);
    ASSERT_TRUE(server.IsOpen());
    std::atomic<bool> finished = false, ok = true;
    TFileSendingThread thread({.address = "127.0.0.4",
                               .port = port_,
                               .receiverUid = 22222222,
                               .ownUid = 11111111,
                               .wireKey = WireKey(),
                               .files = {{big, "big", 32 << 20}},
                               .total = 32 << 20,
                               .writeTimeoutMs = 500},
                              {.finished = [&](bool sent) {
                                  ok = sent;
                                  finished = true;
                              }});
    thread.Start();
    tSocket peer(::accept(server.Fd(), nullptr, nullptr));
    ASSERT_TRUE(peer.IsOpen());
    // Up to 20 seconds for the thread to finish, and it must report failure.
    ASSERT_TRUE(WaitFor([&] { return finished.load(); }, 20000));
    EXPECT_FALSE(ok.load());
}

TEST_F(FileTransferTest, DataNobodyAskedForCreatesNoFolderAndNoFile)
{
    tWorkstation& b = Station(3);
    // The contact is befriended below; the stranger never is.
    tFakePeer contact(2, 20000002, port_), stranger(4, 40000004, port_);
    Befriend(b, contact.Uid(), contact.Address());
    tEvents onB(b.session->Files());
    const QStringList before = Tree(DataRoot(b));
    const QByteArray data = "unsolicited";
    auto send = [&](const tFakePeer& from, const QByteArray& line) {
        tSocket sock = from.Connect(b);
        // Each send uses a fresh connection, ends with a protocol line after the data, and expects
        // the workstation to close the connection.
        WriteAll(sock.Fd(), line + data + ComposeLine("0:1:2:AreYouActive") + "\r\n");
        EXPECT_TRUE(Closed(sock));
    };
    // No reception runs, no picture was asked for.
    send(contact, contact.Line(b, tFileDataKind::WholeFile, data, "a.txt"));
    send(contact, contact.Line(b, tFileDataKind::LeadingPart, data, "a.txt"));
    send(contact, contact.Line(b, tFileDataKind::SmallPicture, data, "face.png"));
    send(contact, contact.Line(b, tFileDataKind::BigPhoto, data, {}));
    send(contact, contact.Line(b, tFileDataKind::WebPage, data, {}));
    send(stranger, stranger.Line(b, tFileDataKind::WholeFile, data, "a.txt"));
    // Addressed to someone else, or malformed.
    send(contact, ComposeFileLine({33333333, contact.Uid(), tFileDataKind::WholeFile, 11, 0, "a"}, WireKey()));
    // A header whose kind field is 9 is refused as bad-kind.
    send(contact, "KestravaF:" + EncodeBase64(EncipherText("0:20000002:9:11:0:a", WireKey())) + ":\n");
    // A header that cannot be opened is refused as bad-header.
    send(contact, "KestravaF:garbage:\n");

    // An offer that is not accepted yet takes nothing either, and neither
    // does a reception from anyone but its contact's address.
    contact.Say(b, "GetFilesByNet:1:a.txt:11");
    ASSERT_TRUE(WaitFor([&] { return !onB.offers.isEmpty(); }));
    send(contact, contact.Line(b, tFileDataKind::WholeFile, data, "a.txt"));
    EXPECT_EQ(Tree(DataRoot(b)), before);
    // Accepting creates the destination folder, "own uid/RcvdFiles/contact uid".
    b.session->Files().AcceptFiles();
    const QStringList accepted = Tree(DataRoot(b));  // the destination exists now
    EXPECT_TRUE(accepted.contains(QStringLiteral("%1/RcvdFiles/%2").arg(b.Uid()).arg(contact.Uid())));
    tFakePeer impostor(5, contact.Uid(), port_);
    send(impostor, impostor.Line(b, tFileDataKind::WholeFile, data, "a.txt"));
    send(stranger, stranger.Line(b, tFileDataKind::WholeFile, data, "a.txt"));

    EXPECT_EQ(Tree(DataRoot(b)), accepted);
    // Twelve refusals: six at first, three malformed headers, one while the offer waits, then the
    // impostor and the stranger.
    ASSERT_TRUE(WaitFor([&] { return onB.refused.size() == 12; }));
    EXPECT_EQ(onB.refused,
              (QStringList{"unexpected", "unexpected", "unexpected", "unexpected", "unexpected", "unexpected",
                           "not-for-me", "bad-kind", "bad-header", "unexpected", "unexpected", "unexpected"}));
    // Refused data leaves the accepted reception running.
    EXPECT_EQ(b.session->Files().Receiving().state, tReceiveState::Receiving);
    EXPECT_TRUE(onB.files.isEmpty());
}

TEST_F(FileTransferTest, AWrongCrcIsReportedInTheCompletionNotice)
{
    tWorkstation& b = Station(3);
    tFakePeer contact(2, 20000002, port_);
    Befriend(b, contact.Uid(), contact.Address());
    tEvents onB(b.session->Files());
    // Two files of four bytes each make the offered total of 8.
    AcceptedOffer(b, contact, onB, 2, 8);
    tSocket sock = contact.Connect(b);
    WriteAll(sock.Fd(), contact.Line(b, tFileDataKind::WholeFile, "good", "good.txt") + "good" +
                            contact.Line(b, tFileDataKind::WholeFile, "evil", "bad.txt", 12345) + "evil");
    ASSERT_TRUE(WaitFor([&] { return onB.received.endsWith(QStringLiteral("completed")); }));
    ASSERT_TRUE(WaitFor([&] { return !b.frontend.serviceMessages.isEmpty(); }));
    // The notice lists the file whose CRC did not match; the good file is not named.
    EXPECT_EQ(b.frontend.serviceMessages, QStringList{QStringLiteral("Возможно, были ошибки при передаче файлов:\x1f"
                                                                     "bad.txt : CRC32\x1f")});
    const QString folder = b.session->Files().ReceivedFilesFolder(contact.Uid());
    EXPECT_EQ(Take(folder + QStringLiteral("bad.txt")), "evil");  // kept: the user decides
    EXPECT_EQ(onB.files.size(), 2);
    // The second entry reports size 4, the actual CRC of "evil", and ok flag 0.
    EXPECT_TRUE(onB.files[1].startsWith(QStringLiteral("4 %1 0 ").arg(UpdateCrc32(0, "evil", 4))));
}

TEST_F(FileTransferTest, AReceptionEndedMidwayLeavesNeitherTheFileNorItsPart)
{
    // A stall time-out of 700 ms, so a stalled reception ends within the test.
    tWorkstation& b = Station(3, kFilePartSize, 700);
    tFakePeer contact(2, 20000002, port_);
    Befriend(b, contact.Uid(), contact.Address());
    tEvents onB(b.session->Files());
    const QString folder = b.session->Files().ReceivedFilesFolder(contact.Uid());
    enum class tEnd { Disconnect, Stall, Cancel };
    int aborts = 0;
    // Each pass starts a new accepted offer and ends it differently; the part file must go each
    // time.
    for (const tEnd end : {tEnd::Disconnect, tEnd::Stall, tEnd::Cancel}) {
        SCOPED_TRACE(int(end));
        onB.offers.clear();
        AcceptedOffer(b, contact, onB, 1, 100000);
        tSocket sock = contact.Connect(b);
        // The header claims 100000 bytes but only 50000 follow, so the reception stops midway with
        // its part file, half.bin.~tp, on disk.
        WriteAll(sock.Fd(), contact.Line(b, tFileDataKind::WholeFile, QByteArray(100000, 'x'), "half.bin") +
                                QByteArray(50000, 'x'));
        ASSERT_TRUE(WaitFor([&] { return Tree(folder) == QStringList{QStringLiteral("half.bin.~tp")}; }));
        if (end == tEnd::Disconnect) sock.Close();
        if (end == tEnd::Cancel) b.session->Files().CancelReception();
        // The stall case does nothing and waits for the 700 ms time-out; it ends in Error like a
        // disconnect, while a cancellation ends in Cancelled.
        const tReceiveState state = end == tEnd::Cancel ? tReceiveState::Cancelled : tReceiveState::Error;
        ASSERT_TRUE(WaitFor([&] { return b.session->Files().Receiving().state == state; }));
        // The connection's thread deletes the part once it wakes.
        EXPECT_TRUE(WaitFor([&] { return Tree(folder).isEmpty(); }));
        if (end == tEnd::Cancel) {
            // After a cancel the workstation closes the connection itself; in the disconnect case
            // the test already closed it.
            EXPECT_TRUE(Closed(sock));
        }
        ++aborts;
        // Each pass adds exactly one FileAbort heard by the peer.
        ASSERT_TRUE(WaitFor([&] { return contact.Heard().count(QStringLiteral("FileAbort")) == aborts; }));
    }
    EXPECT_TRUE(onB.files.isEmpty());
    EXPECT_TRUE(b.frontend.dialogs.empty());
}

// The disk fills up after WaitingFile: a small file system of its own (root
// may mount one) takes the received folder.
TEST_F(FileTransferTest, AFullDiskEndsTheReceptionAndTellsTheUser)
{
    tWorkstation& b = Station(3);
    tFakePeer contact(2, 20000002, port_);
    Befriend(b, contact.Uid(), contact.Address());
    tEvents onB(b.session->Files());
    const QString folder = b.session->Files().ReceivedFilesFolder(contact.Uid());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray where = QFile::encodeName(folder);
    // Mounting needs privileges; where the mount fails the test is skipped, not failed.
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    // Detaches the mount at scope end, even when an assertion leaves the test early.
    struct tUnmount {
        QByteArray where;
        ~tUnmount() { ::umount2(where.constData(), MNT_DETACH); }
    } unmount{where};

    // The offer is accepted only after the mount, so the destination lies on the 256 KiB file
    // system.
    AcceptedOffer(b, contact, onB, 1, 100000);
    // Somebody else's file takes all but 40 KiB of it.
    QFile filler(folder + QStringLiteral("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // 262144 − 40960 = 221184 bytes, leaving about 40 KiB, less than the 100000 bytes sent.
    ASSERT_EQ(filler.write(QByteArray(256 * 1024 - 40 * 1024, 'f')), 256 * 1024 - 40 * 1024);
    filler.close();
    tSocket sock = contact.Connect(b);
    WriteAll(sock.Fd(),
             contact.Line(b, tFileDataKind::WholeFile, QByteArray(100000, 'x'), "big.bin") + QByteArray(100000, 'x'));
    ASSERT_TRUE(WaitFor([&] { return b.session->Files().Receiving().state == tReceiveState::Error; }));
    // The partial file is removed; only the filler stays.
    EXPECT_TRUE(WaitFor([&] { return Tree(folder) == QStringList{QStringLiteral("filler")}; }))
        << qPrintable(Tree(folder).join(u' '));
    EXPECT_TRUE(WaitFor([&] { return contact.Heard().contains(QStringLiteral("FileAbort")); }));
    ASSERT_TRUE(WaitFor([&] { return !b.frontend.dialogs.empty(); }));
    // The dialog text is the no-space message followed by the folder.
    EXPECT_EQ(b.frontend.dialogs[0].text,
              QStringLiteral("Недостаточно места на диске для приёма файлов:\r\n") + folder);
    EXPECT_TRUE(onB.files.isEmpty());
}

// What a crash or a power cut left behind goes at the next login; the
// user's other files stay.
TEST_F(FileTransferTest, LeftoverPartFilesGoAtLogin)
{
    // Built directly instead of through Station, so the leftovers are in place before Start.
    tWorkstation b({.host = 3, .port = port_});
    const QString root = b.session->Folders().ReceivedFilesFolder(b.Uid());
    // A part file, named with the same ".~tp" ending the reception uses, inside a dated
    // sub-folder; the plain file next to it must survive.
    const QString stray = Put(root + QStringLiteral("/20000002/2026.01.02__03.04.05/movie.avi.~tp"), "half");
    const QString kept = Put(root + QStringLiteral("/20000002/notes.txt"), "mine");
    tSettings& settings = b.session->Settings();
    settings.AutoScan = false;
    settings.StartIP = QStringLiteral("0.0.0.1");
    settings.FinishIP = QStringLiteral("0.0.0.0");
    ASSERT_TRUE(b.session->Start());
    // Start removes the stray part file.
    EXPECT_TRUE(WaitFor([&] { return !QFile::exists(stray); }));
    EXPECT_EQ(Take(kept), "mine");
}

TEST_F(FileTransferTest, OnlyTheContactOfATransferCanEndIt)
{
    tWorkstation& a = Station(2);
    tWorkstation& b = Station(3);
    Befriend(a, b.Uid(), b.address);
    Befriend(b, a.Uid(), a.address);
    tFakePeer third(4, 40000004, port_);
    Befriend(a, third.Uid(), third.Address());
    Befriend(b, third.Uid(), third.Address());
    tEvents onA(a.session->Files()), onB(b.session->Files());
    const QString path = Put(a.dir.filePath(QStringLiteral("f.bin")), RandomBytes(1000, 6));
    ASSERT_EQ(a.session->Files().OfferFiles(b.Uid(), {path}), QString());
    ASSERT_TRUE(WaitFor([&] { return onB.received.contains(QStringLiteral("waiting")); }));

    int fromThird = 0;
    for (tWorkstation* station : {&a, &b})
        QObject::connect(&station->session->Dispatcher(), &tDispatcher::lineDispatched,
                         [&](const QByteArray& address) { fromThird += address == third.Address(); });
    for (const char* command : {"FileAbort", "FileStopped", "FileError", "FilePart:100", "WaitingFile:"}) {
        third.Say(a, command);
        third.Say(b, command);
    }
    ASSERT_TRUE(WaitFor([&] { return fromThird == 10; }));
    // None of the third party's commands changed either side's state.
    EXPECT_EQ(a.session->Files().Sending().state, tSendState::Waiting);
    EXPECT_EQ(b.session->Files().Receiving().state, tReceiveState::Waiting);

    b.session->Files().CancelReception();
    // The receiver's cancellation reaches the sender, whose state becomes Aborted.
    ASSERT_TRUE(WaitFor([&] { return a.session->Files().Sending().state == tSendState::Aborted; }));
    EXPECT_EQ(onB.received.last(), QStringLiteral("cancelled"));
}

TEST_F(FileTransferTest, AReceivedFileNeverReplacesOneAndAHostileNameStaysInside)
{
    tWorkstation& b = Station(3);
    tFakePeer contact(2, 20000002, port_);
    Befriend(b, contact.Uid(), contact.Address());
    tEvents onB(b.session->Files());
    const QString folder = b.session->Files().ReceivedFilesFolder(contact.Uid());
    Put(folder + QStringLiteral("report.txt"), "the user's own");
    // Two files, "new" and "pwn", make 6 bytes.
    AcceptedOffer(b, contact, onB, 2, 6);
    tSocket sock = contact.Connect(b);
    WriteAll(sock.Fd(), contact.Line(b, tFileDataKind::WholeFile, "new", "report.txt") + "new" +
                            contact.Line(b, tFileDataKind::WholeFile, "pwn", "../../../../x") + "pwn");
    ASSERT_TRUE(WaitFor([&] { return onB.received.endsWith(QStringLiteral("completed")); }));
    EXPECT_EQ(Take(folder + QStringLiteral("report.txt")), "the user's own");
    // The incoming file gets " (2)" before its extension instead of replacing the user's file.
    EXPECT_EQ(Take(folder + QStringLiteral("report (2).txt")), "new");
    // Each slash of the hostile name becomes an underscore, so the file lands inside the folder.
    EXPECT_EQ(Take(folder + QStringLiteral(".._.._.._.._x")), "pwn");
    // Exactly the user's file and the two received ones.
    EXPECT_EQ(Tree(folder).size(), 3);
}

TEST_F(FileTransferTest, APictureIsStoredOnlyWhenAskedForAndWithinItsCap)
{
    tWorkstation& b = Station(3);
    tFakePeer contact(2, 20000002, port_);
    Befriend(b, contact.Uid(), contact.Address());
    tEvents onB(b.session->Files());
    QStringList consumed;
    // Called for a stored SmallPicture with the sender's uid, the file's path and its name; the
    // consumer records the content.
    b.session->Files().SetPayloadConsumer(tFileDataKind::SmallPicture, [&](int32_t uid, const QString& path,
                                                                           const QByteArray& name) {
        consumed << QStringLiteral("%1 %2 %3").arg(uid).arg(QString::fromLatin1(name), QString::fromLatin1(Take(path)));
    });
    auto send = [&](const QByteArray& line, const QByteArray& data) {
        tSocket sock = contact.Connect(b);
        WriteAll(sock.Fd(), line + data);
        EXPECT_TRUE(Closed(sock));
    };
    ASSERT_TRUE(b.session->Files().ExpectFileData(contact.Uid(), tFileDataKind::SmallPicture));
    // A second request is refused while the first one is in flight.
    EXPECT_FALSE(b.session->Files().ExpectFileData(contact.Uid(), tFileDataKind::SmallPicture));  // one in flight
    send(contact.Line(b, tFileDataKind::SmallPicture, "PNG", "face.png"), "PNG");
    ASSERT_TRUE(WaitFor([&] { return !consumed.isEmpty(); }));
    EXPECT_EQ(consumed, QStringList{QStringLiteral("20000002 face.png PNG")});
    // The answer used the request up.
    send(contact.Line(b, tFileDataKind::SmallPicture, "PNG", "again.png"), "PNG");
    // A picture beyond 4 MiB is refused on its header.
    ASSERT_TRUE(b.session->Files().ExpectFileData(contact.Uid(), tFileDataKind::SmallPicture));
    const QByteArray huge =
        ComposeFileLine({b.Uid(), contact.Uid(), tFileDataKind::SmallPicture, (4 << 20) + 1, 0, "huge.png"}, WireKey());
    send(huge, "x");
    ASSERT_TRUE(WaitFor([&] { return onB.refused.size() == 2; }));
    EXPECT_EQ(onB.refused, (QStringList{QStringLiteral("unexpected"), QStringLiteral("too-big")}));
    EXPECT_EQ(Tree(b.session->Files().ReceivedFilesFolder(contact.Uid())),
              QStringList{QStringLiteral("face.png")});  // the consumer would move it
}

TEST_F(FileTransferTest, AnOfferLargerThanTheFreeSpaceIsRefusedBeforeWaitingFile)
{
    tWorkstation& b = Station(3);
    tFakePeer contact(2, 20000002, port_);
    Befriend(b, contact.Uid(), contact.Address());
    tEvents onB(b.session->Files());
    // 2 to the power of 60 bytes, far beyond any free space, so acceptance sends FileAbort, never
    // WaitingFile, shows one dialog and sets Error.
    contact.Say(b, "GetFilesByNet:1:huge.iso:" + QByteArray::number(int64_t(1) << 60));
    ASSERT_TRUE(WaitFor([&] { return !onB.offers.isEmpty(); }));
    b.session->Files().AcceptFiles();
    ASSERT_TRUE(WaitFor([&] { return contact.Heard().contains(QStringLiteral("FileAbort")); }));
    EXPECT_FALSE(contact.Heard().contains(QStringLiteral("WaitingFile")));
    ASSERT_EQ(b.frontend.dialogs.size(), 1u);
    EXPECT_TRUE(b.frontend.dialogs[0].text.startsWith(QStringLiteral("Недостаточно места на диске")));
    EXPECT_EQ(b.session->Files().Receiving().state, tReceiveState::Error);
}

}  // namespace
}  // namespace kestrava
