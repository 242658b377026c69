#pragma once
#include "app/Folders.h"
#include "base/Rc6.h"
#include "messaging/HistoryFile.h"
#include "messaging/HistoryFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace kestrava {

class tClock;
class tErrorLog;
class tFrontend;
class tLanguageTexts;

// One record waiting in the history queue.
struct tHistoryList {
    tHistoryKind kind = tHistoryKind::Own;
    int32_t number = 0;  // contact UID, sender UID for Multi, ServiceHistoryNumber
    QDateTime time;
    QByteArray text;  // MessageText
    int32_t tries = 0;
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
// Producers only queue records; FlushHistoryStep, run on every supervision
// tick, writes them when their file is free, so a file held open elsewhere
// never blocks the user interface. Everything runs on the main thread except
// the queue, which any thread may fill.
class tHistory {
public:
    // Bounds of the queue: a flood of messages cannot grow it without end.
    static constexpr size_t kMaxQueued = 20000;
    static constexpr qint64 kMaxQueuedBytes = 32 << 20;
    // Failures of the head record after which writing stops for the run.
    static constexpr int kMaxTries = 70;

    tHistory(const tFolders& folders, int32_t ownUid, QByteArray historyKey, const tClock& clock, tErrorLog& log,
             tFrontend& frontend);
    ~tHistory();
    tHistory(const tHistory&) = delete;
    tHistory& operator=(const tHistory&) = delete;

    // The texts of the warning shown when writing stops (section Warning).
    void SetWarningTexts(const tLanguageTexts& texts);
    // The name of a contact for that warning; without it the UID is shown.
    void SetNameOf(std::function<QString(int32_t uid)> nameOf) { nameOf_ = std::move(nameOf); }

    const tRc6Key& Key() const { return key_; }
    // The file of a history number.
    QString FilePath(int32_t number) const;

    // --- writing ---------------------------------------------------------------
    // Queues a record; the time defaults to the clock's now. A kind Service
    // record always goes to the service file. Refused (logged) when the
    // number is no contact's UID, when writing is off, or the queue is full.
    bool AddHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time = {});
    // Writes one record now.
    bool WriteHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time);
    // One tick: writes queued records in order for as long as the budget
    // lasts; stops at a record whose file is in use.
    void FlushHistoryStep(int budgetMs = 3);
    // Writes the queue now (the console's "flush"); answers how many records
    // were written. Records of files in use stay queued.
    int FlushNow();
    // The departure: writes the queue, waiting up to `waitMs` for files in
    // use, then discards what is left. Answers how many were written.
    int FlushAtExit(int waitMs = 2000);
    void ClearHistoryQueue();
    size_t QueueLength() const;
    bool HistoryWritingOff() const { return writingOff_; }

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
    // The UID a record was written by: own, contact, sender or service.
    int32_t SenderOf(int32_t number, const history::tRecordRef& ref) const;
    static int32_t FileNumber(const tHistoryList& entry);
    // Opens, repairs and appends `count` queued records that share a file.
    tHistoryStatus WriteRun(const tHistoryList* entries, size_t count);
    // Writes from the head of the queue; answers the count written and the
    // status that stopped it (Ok: the queue is empty or the budget is spent).
    int WriteQueued(qint64 budgetNs, tHistoryStatus* stopped);
    void CountFailure();
    void ShowStopWarning(int32_t number);

    const tFolders folders_;
    const int32_t ownUid_;
    const tRc6Key key_;
    const tClock& clock_;
    tErrorLog& log_;
    tFrontend& frontend_;
    std::function<QString(int32_t)> nameOf_;
    QString cantAddMessage_, exitFromKestrava_;

    // Each file as this writer last left it; main thread only.
    std::map<QString, tHistoryFile::tIdentity> written_;

    mutable std::mutex queueMutex_;
    std::deque<tHistoryList> queue_;
    qint64 queuedBytes_ = 0;
    std::atomic<bool> writingOff_{false};
    bool warned_ = false;
    // Owns the queued call that shows the warning after the tick.
    QObject warningContext_;
};

}  // namespace kestrava
