#pragma once
#include "session/Session.h"
#include "support/RecordingFrontend.h"

#include <QTemporaryDir>
#include <memory>

namespace kestrava::test {

// One workstation of a test: a session on 127.0.0.<host> with its own data
// folder, a fake clock and a recording frontend.
struct tWorkstation {
    struct tOptions {
        int host = 2;
        uint16_t port = 0;
        int32_t uid = 0;  // 0: 1000000 * host + 1
        QByteArray name;  // empty: "user<host>"
        QByteArray group = "Office";
        int connectTimeoutMs = 1000;
        QDateTime start = QDateTime(QDate(2026, 3, 10), QTime(10, 20, 0));
        tIdleSource* idle = nullptr;
        std::function<std::optional<std::vector<tInterfaceRow>>()> interfaceTable;
        std::optional<tProbeKind> probeKind = tProbeKind::TcpConnect;
        int64_t filePartSize = kFilePartSize;
        int fileStallTimeoutMs = 60000;
    };

    explicit tWorkstation(const tOptions& options);
    ~tWorkstation();

    QByteArray Address() const { return address; }
    // The index of the contact with the UID, -1 when there is none.
    int Find(int32_t uid) const { return session->Contacts().FindContactByUid(uid); }
    const tContact& Contact(int32_t uid) const;
    int32_t Uid() const { return session->OwnUid(); }
    // Queues a Welcome to the other workstation, as a scan would.
    void Greet(const tWorkstation& other);
    // A new session for the same user and data folder, as after the
    // program was started again; the old one goes without a departure.
    void Restart();
    // The numbers written to the error log so far, in order.
    std::vector<int> ErrorNumbers() const;

    QTemporaryDir dir;
    QByteArray address;
    std::shared_ptr<tFakeClock> clock;
    tRecordingFrontend frontend;
    tSessionConfig config;
    std::unique_ptr<tSession> session;
};

// Lets the fake clocks of several workstations move together.
void AdvanceAll(std::initializer_list<tWorkstation*> stations, qint64 seconds);

}  // namespace kestrava::test
