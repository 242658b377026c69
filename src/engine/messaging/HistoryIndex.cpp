/*
 * Keeps the offset of every record of one history file current while reading as little as it can.
 * Update compares the file's identity with the one last indexed and then does one of three things:
 * it returns at once, walks on from validEnd_ once the last known record reads back unchanged, or
 * walks again from just after the header. generation_ rises whenever earlier records are thrown
 * away. The record vector is handed to readers as a shared snapshot, so it is copied before
 * growing while a reader still holds it.
 */
#include "messaging/HistoryIndex.h"

namespace kestrava {

void tHistoryIndex::Clear()
{
    path_.clear();
    identity_ = {};
    validEnd_ = 0;
    records_ = std::make_shared<tRecords>();
    // Clearing counts as a fresh walk, so anything derived from the emptied list is seen as stale.
    ++generation_;
}

tHistoryStatus tHistoryIndex::Update(const QString& path, bool multiFile, int waitMs)
{
    // Another file or another format makes every stored offset meaningless.
    if (path != path_ || multiFile != multi_) {
        Clear();
        path_ = path;
        multi_ = multiFile;
    }
    tHistoryFile file;
    const tHistoryStatus status = file.OpenWaiting(path, tHistoryFile::tAccess::Read, waitMs);
    if (status == tHistoryStatus::Missing) {
        Clear();
        path_ = path;
    }
    if (status != tHistoryStatus::Ok) return status;
    const tHistoryFile::tIdentity now = file.Identity();
    if (now.size < 0) return tHistoryStatus::Failed;
    // An identity equal to the one last indexed means there is nothing new to read.
    if (now == identity_) return tHistoryStatus::Ok;

    // Grown in place: the records already indexed are still there when the
    // newest of them reads back the same (a removed file's inode may be
    // given to a new one).
    bool extend =
        now.device == identity_.device && now.inode == identity_.inode && now.size >= validEnd_ && !records_->empty();
    if (extend) {
        const history::tRecordRef& last = records_->back();
        // Big enough for the longer head, the one that carries a sender.
        char head[history::kRecordHead + history::kSenderSize];
        const qint64 length = history::HeadSize(multi_, last.head.Own());
        const auto again =
            file.ReadAt(last.offset, head, length) ? history::ParseRecordHead(head, length, multi_) : std::nullopt;
        extend = again && again->packedTime == last.head.packedTime && again->flags == last.head.flags &&
                 again->length == last.head.length && again->sender == last.head.sender;
    }
    if (!extend) {
        records_ = std::make_shared<tRecords>();
        validEnd_ = history::kHeaderSize;
        ++generation_;
    } else if (records_.use_count() > 1) {
        records_ = std::make_shared<tRecords>(*records_);
    }
    tRecords& records = *records_;
    const qint64 end = history::WalkRecords(file, validEnd_, now.size, multi_, [&records](const auto& ref) {
        records.push_back(ref);
        return true;
    });
    // A failed walk leaves the index empty, keeping only its path, rather than half-built.
    if (end < 0) {
        Clear();
        path_ = path;
        return tHistoryStatus::Failed;
    }
    validEnd_ = end;
    identity_ = now;
    return tHistoryStatus::Ok;
}

}  // namespace kestrava
