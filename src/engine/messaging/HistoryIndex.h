#pragma once
#include "messaging/HistoryFile.h"

#include <QString>
#include <memory>
#include <vector>

namespace kestrava {

// Where every record of one history file starts, built by one walk and kept
// while the file stays the same: a file that only grew is walked from where
// the index ends; a file replaced or cut is walked again.
class tHistoryIndex {
public:
    using tRecords = std::vector<history::tRecordRef>;

    // Brings the index up to the file at `path`. On Missing the index is
    // empty; on InUse or Failed it keeps what it had.
    tHistoryStatus Update(const QString& path, bool multiFile, int waitMs = 20);
    void Clear();

    // An unchanging copy, for a worker that reads while the index grows.
    std::shared_ptr<const tRecords> Records() const { return records_; }
    const QString& Path() const { return path_; }
    // Changes whenever the records are walked again from the start, so that
    // what was derived from the old ones is known to be stale.
    uint64_t Generation() const { return generation_; }
    bool MultiFile() const { return multi_; }

private:
    QString path_;
    bool multi_ = false;
    tHistoryFile::tIdentity identity_;
    qint64 validEnd_ = 0;
    uint64_t generation_ = 0;
    // Copied before it grows only while a worker still holds it.
    std::shared_ptr<tRecords> records_ = std::make_shared<tRecords>();
};

}  // namespace kestrava
