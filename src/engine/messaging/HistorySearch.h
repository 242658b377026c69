#pragma once
#include "base/Rc6.h"
#include "messaging/HistoryIndex.h"

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace kestrava {

struct tFindOptions {
    QByteArray text;  // Windows-1251
    bool wholeWord = false;
    bool matchCase = false;
    bool down = false;  // else upwards
};

// A place in the records a view shows: the record's position among them and
// a byte offset in its text.
struct tFindPlace {
    int record = 0;
    int offset = 0;
};

struct tFindHit {
    bool found = false;
    int record = -1;
    int offset = 0;
    int length = 0;
};

// What a search looks through: the records of one index, and which of them
// the view shows (positions into the index, in order).
struct tSearchInput {
    QString path;
    bool multiFile = false;
    uint64_t generation = 0;
    std::shared_ptr<const tHistoryIndex::tRecords> records;
    std::shared_ptr<const std::vector<int>> shown;
};

// A plain substring search through the texts of a history, downwards from a
// place (the first match at or after it) or upwards (the last match before
// it). The texts are deciphered once, on a worker thread, and kept for the
// next searches of the same file, as long as they are not too many.
class tHistorySearch {
public:
    // Deciphered texts beyond this size are not kept; each search then
    // deciphers again.
    static constexpr qint64 kMaxKeptText = 64 << 20;

    explicit tHistorySearch(const tRc6Key& key, qint64 maxKeptText = kMaxKeptText);
    ~tHistorySearch();
    tHistorySearch(const tHistorySearch&) = delete;
    tHistorySearch& operator=(const tHistorySearch&) = delete;

    // Runs Find on the worker; `done` then runs on the thread that made
    // this object, unless the object is gone by then. Refused while a search
    // runs.
    bool Start(const tSearchInput& input, const tFindOptions& options, tFindPlace from,
               std::function<void(const tFindHit&)> done);
    bool Running() const { return running_; }

    // The search itself, on the calling thread (never while a worker runs).
    tFindHit Find(const tSearchInput& input, const tFindOptions& options, tFindPlace from);

private:
    struct tTexts;

    bool Prepare(const tSearchInput& input);
    tFindHit Stream(const tSearchInput& input, const tFindOptions& options, tFindPlace from);

    const tRc6Key key_;
    const qint64 maxKeptText_;
    std::unique_ptr<tTexts> texts_;
    QObject notifier_;  // brings the result back to the owner's thread
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
};

}  // namespace kestrava
