#pragma once
#include "files/FileDataKind.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrava {

// One file of an outgoing transfer, as offered.
struct tOutgoingFile {
    QString path;
    QByteArray name;  // as it goes on the wire
    int64_t size = 0;
};

// The worker of one outgoing transfer: connects to the receiver and streams
// every file on that one connection, a whole file as one line, a larger one
// in parts. It never waits for the main thread; what the main thread must
// hear is passed to the callbacks, which must hand it over themselves.
class TFileSendingThread {
public:
    struct tJob {
        QByteArray address;  // the contact's recorded address
        uint16_t port = 9754;
        QByteArray sourceAddress;
        int32_t receiverUid = 0;
        int32_t ownUid = 0;
        QByteArray wireKey;
        std::vector<tOutgoingFile> files;
        int64_t total = 0;
        int64_t partSize = kFilePartSize;
        int connectTimeoutMs = 5000;
        int writeTimeoutMs = 60000;
    };
    struct tCallbacks {
        std::function<void(int percent)> progress;  // on change only
        // Once, at the end: whether every file went, unless terminated.
        std::function<void(bool ok)> finished;
    };
    // What the thread is doing now; read, not reported, so that thousands of
    // small files do not flood the main thread.
    struct tActivity {
        QByteArray file;
        bool computingCrc = false;
    };

    TFileSendingThread(tJob job, tCallbacks callbacks);
    // Terminates and waits.
    ~TFileSendingThread();
    TFileSendingThread(const TFileSendingThread&) = delete;
    TFileSendingThread& operator=(const TFileSendingThread&) = delete;

    void Start();
    // Stops at the next block, and at once when a write is blocked.
    void Terminate();
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    tActivity Activity() const;

private:
    void Run();
    bool SendFile(const tOutgoingFile& file, class tWriteBuffer& out);
    bool Progress(int64_t bytes);
    void SetActivity(const QByteArray& file, bool computingCrc);

    const tJob job_;
    const tCallbacks callbacks_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::mutex socketMutex_;
    int socket_ = -1;  // under socketMutex_, so that Terminate never touches a closed one
    mutable std::mutex activityMutex_;
    tActivity activity_;
    int64_t sent_ = 0;
    int percent_ = -1;
};

}  // namespace kestrava
