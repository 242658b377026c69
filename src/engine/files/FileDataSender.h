#pragma once
#include "files/FileDataKind.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace kestrava {

// Sends the payloads that answer a peer's request (pictures, web pages),
// each on a connection of its own, on a worker thread: the main thread never
// waits for a connect or a write. At most one answer per contact and kind is
// on its way; a further request meanwhile is not answered twice.
class tFileDataSender {
public:
    struct tConfig {
        uint16_t port = 9754;
        QByteArray sourceAddress;
        int32_t ownUid = 0;
        QByteArray wireKey;
        int connectTimeoutMs = 5000;
        int writeTimeoutMs = 60000;
    };
    // Runs on the worker; it must hand over to the main thread itself.
    using tDone = std::function<void(bool sent)>;
    // Runs on the worker before anything is sent; false: nothing is sent.
    using tCheck = std::function<bool(const QString& path)>;

    explicit tFileDataSender(tConfig config) : config_(std::move(config)) {}
    // Waits for the workers still running.
    ~tFileDataSender();
    tFileDataSender(const tFileDataSender&) = delete;
    tFileDataSender& operator=(const tFileDataSender&) = delete;

    // SendFileData: the file at path to the receiver, as one file-data line
    // of the kind with the name. False when an answer of that kind to that
    // contact is still on its way, or the kind is not one that answers.
    bool SendFileData(const QByteArray& address, int32_t receiverUid, const QByteArray& name, const QString& path,
                      tFileDataKind kind, tDone done = {}, tCheck check = {});
    bool Pending(int32_t receiverUid, tFileDataKind kind) const;

private:
    struct tWorker {
        std::thread thread;
        int socket = -1;  // while it writes; under the lock
        bool finished = false;
    };
    void Reap();

    const tConfig config_;
    mutable std::mutex mutex_;
    std::set<std::pair<int32_t, int>> pending_;
    std::list<tWorker> workers_;
    bool stopping_ = false;
};

}  // namespace kestrava
