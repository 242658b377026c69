#pragma once
#include "app/Folders.h"
#include "base/Rc6.h"
#include "messaging/HistoryFile.h"
#include "messaging/HistoryFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kestrava {

class tClock;
class tErrorLog;
class tFrontend;
class tLanguageTexts;

// Called on the main thread once a record is on disk (true), or when it is
// given up (false).
using tHistoryStored = std::function<void(bool stored)>;

// One record waiting in the history queue.
struct tHistoryList {
    tHistoryKind kind = tHistoryKind::Own;
    int32_t number = 0;  // contact UID, sender UID for Multi, ServiceHistoryNumber
    QDateTime time;
    QByteArray text;  // MessageText
    tHistoryStored done;
    // A contact's message that its sender sends again until it is
    // acknowledged: given up at the first failure instead of kept.
    bool senderResends = false;
    qint64 queuedMs = 0;  // when it was queued (steady clock)
    uint64_t epoch = 0;   // the deletions it came after
};

// How much of a file a reader loads.
enum class tHistoryMode {
    All = 0,            // every record
    MessageWindow = 1,  // the last ShowLastRecords records
    FromMoment = 2,     // every record not earlier than a start moment
    Last20 = 3,
};

// One record as read back.
struct tHistoryRecord {
    qint64 offset = 0;
    QDateTime time;  // 30 December 1899 00:00 when the stored time is invalid
    bool own = false;
    // Who wrote it: the own UID, the contact, the multi-address sender, or
    // ServiceHistoryNumber.
    int32_t sender = 0;
    QByteArray text;  // MessageText
};

struct tHistoryRead {
    tHistoryStatus status = tHistoryStatus::Ok;  // Missing and InUse show nothing; Failed is a read failure
    std::vector<tHistoryRecord> records;
};

// The user's conversation history: one append-only file per conversation in
// the user's History folder, texts enciphered with the user's history key.
//
// Producers only queue records. A writer thread takes whatever is queued when
// it wakes, appends the records of each file in one go and makes them durable
// with one fdatasync per file (a burst costs one flush, not one per record),
// then tells each producer on the main thread. A contact's message is
// acknowledged only from that call, so an Ok always means "on disk". A record
// that cannot be written (full disk, read-only folder, a history file that is
// no regular file) is never written off: a contact's message is given up and
// left unacknowledged, so that its sender sends it again; the others (own
// messages, service and multi-address records) stay queued and are tried
// again with growing pauses, and the user is told once. At login the writer
// first mends every history file a crash may have left behind; any file is
// mended before it is read too.
//
// The writer never touches the tables: names for the warning are looked up
// on the main thread. It holds no lock while it waits, and the queue lock
// never while it writes.
class tHistory {
public:
    // Bounds of the queue: a flood of messages cannot grow it without end.
    static constexpr size_t kMaxQueued = 20000;
    static constexpr qint64 kMaxQueuedBytes = 32 << 20;
    // How long a contact's message waits for a file another program holds
    // before it is given up (its sender sends it again).
    static constexpr int kInUseWaitMs = 3000;
    // Pauses between tries of a file that failed: from the first to the last,
    // doubling.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLastRetryMs = 60000;

    tHistory(const tFolders& folders, int32_t ownUid, QByteArray historyKey, const tClock& clock, tErrorLog& log,
             tFrontend& frontend);
    ~tHistory();
    tHistory(const tHistory&) = delete;
    tHistory& operator=(const tHistory&) = delete;

    // The texts of the warning shown when a record cannot be written
    // (section Warning).
    void SetWarningTexts(const tLanguageTexts& texts);
    // The name of a contact for that warning; without it the UID is shown.
    // Called on the main thread.
    void SetNameOf(std::function<QString(int32_t uid)> nameOf) { nameOf_ = std::move(nameOf); }

    const tRc6Key& Key() const { return key_; }
    // The file of a history number.
    QString FilePath(int32_t number) const;

    // --- writing ---------------------------------------------------------------
    // Starts the writer thread, which first mends every history file of the
    // user. Until then (tools, tests) records wait for FlushNow.
    void StartWriter();
    bool WriterRunning() const { return writer_.joinable(); }
    // Queues a record; the time defaults to the clock's now. A kind Service
    // record always goes to the service file. Refused (logged) when the
    // number is no contact's UID or the queue is full. `done` hears on the
    // main thread when the record is on disk; a record that cannot be
    // written is kept and tried again.
    bool AddHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time = {},
                         tHistoryStored done = {});
    // A message a contact sent, to be acknowledged once `done` hears that
    // it is on disk. A failure gives it up (done(false)) at once; a file held
    // by another program is waited for up to kInUseWaitMs.
    bool StoreReceived(int32_t number, const QByteArray& text, const QDateTime& time, tHistoryStored done);
    // Writes one record now, on the calling thread (tools and tests).
    bool WriteHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time);
    // Writes the queue now on the calling thread, pauses of failed files
    // included (the console's "flush"); answers how many records were
    // written. What cannot be written stays queued, as for the writer.
    int FlushNow();
    // The departure: writes the queue, waiting up to `waitMs` for files in
    // use, then gives up what is left (logged). Answers how many were
    // written.
    int FlushAtExit(int waitMs = 2000);
    void ClearHistoryQueue();
    // Records queued or being written.
    size_t QueueLength() const;
    // How many times records were made durable (fdatasync), for the
    // benchmarks.
    int64_t SyncCount() const { return syncs_; }
    // Whether a record could not be written since the start (the user was told).
    bool WriteFailed() const { return warned_; }

    // --- reading and removal -----------------------------------------------------
    // LoadHistory without a view: the records of a mode. `lastRecords` is the
    // ShowLastRecords setting for the message window, clamped to 0..20;
    // `start` is the start moment of FromMoment (invalid: every record).
    // A file too short to hold a record is deleted.
    tHistoryRead ReadHistory(int32_t number, tHistoryMode mode, int lastRecords = 4, const QDateTime& start = {});
    // Deletes a history file unless it is in use.
    tHistoryStatus DeleteHistory(int32_t number);
    // A contact's history, its records still queued and its stored photos;
    // errors are ignored.
    void DeleteContactFiles(int32_t number);

    // A record of file `number` from its head and enciphered text.
    tHistoryRecord Decode(int32_t number, const history::tRecordRef& ref, const char* cipher) const;

private:
    struct tOutcome {
        tHistoryStored done;
        bool stored = false;
    };

    // The UID a record was written by: own, contact, sender or service.
    int32_t SenderOf(int32_t number, const history::tRecordRef& ref) const;
    static int32_t FileNumber(const tHistoryList& entry);
    bool Enqueue(tHistoryList entry);
    // Opens, repairs, appends the records that share a file and syncs them.
    tHistoryStatus WriteRun(const tHistoryList* entries, size_t count);
    // Writes a batch taken from the queue, file by file. Answers the records
    // to keep for a later try (in order), adds the finished ones to
    // `outcomes`; `force` ignores the pauses of failed files.
    struct tBatchResult {
        std::vector<tHistoryList> kept;
        std::vector<tOutcome> outcomes;
        int written = 0;
        bool inUse = false;           // a file was held by another opener
        qint64 retryAtMs = -1;        // when the earliest kept file may be tried again
        std::vector<QString> mended;  // files written: sound now
        std::vector<int32_t> failed;  // files that could not be written
    };
    tBatchResult WriteBatch(std::vector<tHistoryList> batch, bool force);
    // Takes the whole queue for writing.
    std::vector<tHistoryList> TakeQueue(qint64* bytes);
    // Ends the writing of `taken` records: the kept ones go back to the head
    // of the queue, before newer ones.
    void Finish(size_t taken, qint64 takenBytes, tBatchResult& result);
    // What a batch leaves to do once the file writing is released: no lock
    // is taken while another is held.
    void Settle(tBatchResult& result);
    // Calls the producers on the main thread.
    void Report(std::vector<tOutcome> outcomes);
    void DeliverReports();
    void Failed(int32_t number);
    void ShowWarning(int32_t number);
    // Brings one file to a sound state; false when it is in use or failed.
    bool Mend(const QString& path, bool multi);
    bool Mended(const QString& path) const;
    void NoteMended(const QString& path);
    void Run();
    int Flush(bool atExit, int waitMs);

    const tFolders folders_;
    const int32_t ownUid_;
    const tRc6Key key_;
    const tClock& clock_;
    tErrorLog& log_;
    tFrontend& frontend_;
    std::function<QString(int32_t)> nameOf_;
    QString cantAddMessage_, notAcknowledged_;

    // The file writing, by the writer or a caller of FlushNow: one at a time.
    std::mutex writeMutex_;
    // Each file as this writer last left it.
    std::map<QString, tHistoryFile::tIdentity> written_;
    // When a file that failed may be tried again, and the pause after that.
    struct tPause {
        qint64 untilMs = 0;
        int nextMs = kFirstRetryMs;
    };
    std::map<int32_t, tPause> paused_;
    // The deletion epoch of each number whose files were deleted.
    std::map<int32_t, uint64_t> deletedAt_;

    mutable std::mutex queueMutex_;
    std::deque<tHistoryList> queue_;
    size_t inFlight_ = 0;  // taken by the writer, not finished yet
    qint64 queuedBytes_ = 0;
    std::condition_variable wake_;
    bool stop_ = false;
    bool fresh_ = false;     // records came since the writer last took the queue
    qint64 retryAtMs_ = -1;  // when kept records are due again; -1 none
    std::atomic<uint64_t> epoch_{0};

    // Files checked since the start, by path.
    mutable std::mutex mendedMutex_;
    std::set<QString> mended_;

    // Outcomes on their way to the main thread.
    std::mutex reportMutex_;
    std::vector<tOutcome> reported_;
    bool reportPosted_ = false;

    std::atomic<int64_t> syncs_{0};
    std::atomic<bool> warned_{false};
    // Owns the queued calls that reach the main thread.
    QObject context_;
    std::thread writer_;
};

}  // namespace kestrava
