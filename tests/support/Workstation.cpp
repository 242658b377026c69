/*
 * Builds a test workstation from its options. Every session setting is derived from the options
 * and the host number, the data lives in the workstation's temporary directory, and the session
 * gets the fake clock and the recording frontend. The config is kept so that Restart can start a
 * new session with identical settings. The other helpers read through whichever session is
 * current.
 */
#include "support/Workstation.h"

#include <QDir>
#include <QFile>

namespace kestrava::test {

tWorkstation::tWorkstation(const tOptions& options)
{
    address = "127.0.0." + QByteArray::number(options.host);
    clock = std::make_shared<tFakeClock>(options.start);
    // Without a UID, host 2 gives 10000000 * 3 + 2 = 30000002, and host 9 gives 10000009.
    config.uid = options.uid != 0 ? options.uid : 10000000 * (options.host % 9 + 1) + options.host;
    config.folders = tFolders(dir.path() + QStringLiteral("/program"), dir.path() + QStringLiteral("/data"));
    // The user folder is made before the session starts.
    QDir().mkpath(config.folders.UserFolder(config.uid));
    config.ownAddress = address;
    config.listenAddress = address;
    config.port = options.port;
    config.clock = clock;
    config.seed = uint64_t(options.host) * 7919;
    config.frontend = &frontend;
    config.userName = options.name.isEmpty() ? "user" + QByteArray::number(options.host) : options.name;
    config.groupName = options.group;
    config.computerName = "pc" + QByteArray::number(options.host);
    config.lanGroupName = "OFFICE";
    config.connectTimeoutMs = options.connectTimeoutMs;
    // One option sets both the connect and the reconnect time-out.
    config.reconnectTimeoutMs = options.connectTimeoutMs;
    config.traceEnabled = true;
    config.probeKind = options.probeKind;
    config.interfaceTable = options.interfaceTable;
    config.idleSource = options.idle;
    config.filePartSize = options.filePartSize;
    config.fileStallTimeoutMs = options.fileStallTimeoutMs;
    session = std::make_unique<tSession>(config);
}

tWorkstation::~tWorkstation() = default;

void tWorkstation::Restart()
{
    // The old session is destroyed before the new one is built, so the two never exist together.
    session.reset();
    session = std::make_unique<tSession>(config);
}

const tContact& tWorkstation::Contact(int32_t uid) const
{
    // An unknown UID gets one shared empty contact.
    static const tContact none;
    const int index = Find(uid);
    return index < 0 ? none : session->Contacts().ContactTable[size_t(index)];
}

void tWorkstation::Greet(const tWorkstation& other)
{
    session->Outbox().SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                     other.address);
}

std::vector<int> tWorkstation::ErrorNumbers() const
{
    QFile file(session->Folders().UserFile(Uid(), tUserFileKind::ErrorLog));
    std::vector<int> numbers;
    if (!file.open(QIODevice::ReadOnly)) return numbers;
    // Each line's number follows its last '#'. Lines without one are skipped, and a missing log
    // gives an empty list.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const qsizetype hash = line.lastIndexOf('#'); hash >= 0)
            numbers.push_back(line.mid(hash + 1).trimmed().toInt());
    return numbers;
}

void AdvanceAll(std::initializer_list<tWorkstation*> stations, qint64 seconds)
{
    for (tWorkstation* station : stations) station->clock->Advance(seconds);
}

}  // namespace kestrava::test
