#pragma once
#include "messaging/History.h"
#include "messaging/HistoryIndex.h"
#include "messaging/HistorySearch.h"

#include <memory>
#include <vector>

namespace kestrava {

// What the history viewer shows of one file: which records a load selects,
// read a page at a time so that a long history neither freezes the window
// nor fills the memory, and the search through them.
class tHistoryBrowser {
public:
    explicit tHistoryBrowser(tHistory& history);

    // Selects the records of `number` in a mode (FromMoment: not earlier than
    // `start`; MessageWindow counts as Last20). Missing and InUse select
    // nothing; Failed keeps the previous selection.
    tHistoryStatus Load(int32_t number, tHistoryMode mode, const QDateTime& start = {});
    // Forgets the selection (the file was deleted).
    void Clear();

    int32_t Number() const { return number_; }
    bool MultiFile() const { return number_ == MultiHistoryNumber; }
    int Count() const { return int(shown_->size()); }
    // The time of the first record selected; invalid when there is none.
    QDateTime FirstTime() const;

    // The selected records first .. first + count - 1, deciphered; fewer
    // when the file cannot be read.
    std::vector<tHistoryRecord> Records(int first, int count);

    // Searches the selected records on a worker; `done` comes back on this
    // thread. A result for an earlier selection is dropped.
    bool Find(const tFindOptions& options, tFindPlace from, std::function<void(const tFindHit&)> done);
    bool Searching() const { return search_.Running(); }

private:
    tHistory& history_;
    tHistoryIndex index_;
    int32_t number_ = 0;
    std::shared_ptr<const tHistoryIndex::tRecords> records_;
    std::shared_ptr<std::vector<int>> shown_ = std::make_shared<std::vector<int>>();
    uint64_t serial_ = 0;  // counts the loads
    tHistorySearch search_;
};

}  // namespace kestrava
