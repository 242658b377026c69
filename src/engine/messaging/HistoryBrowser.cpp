/*
 * Keeps the record index of one history file and the list of positions a view shows, and reads
 * record texts on demand. Load refreshes the index and picks the shown positions by mode; Records
 * deciphers a slice of them through tHistory::Decode. Find searches snapshots of both lists, and
 * serial_, raised by Load and Clear, drops hits from a search started before the view changed.
 */
#include "messaging/HistoryBrowser.h"

#include <numeric>

namespace kestrava {

namespace {
// How long the window waits for a writer that holds the file.
constexpr int kWaitMs = 20;
}  // namespace

tHistoryBrowser::tHistoryBrowser(tHistory& history)
    : history_(history), records_(index_.Records()), search_(history.Key())
{
}

void tHistoryBrowser::Clear()
{
    index_.Clear();
    records_ = index_.Records();
    // A new list, not the old one emptied: a running search still holds the old one.
    shown_ = std::make_shared<std::vector<int>>();
    ++serial_;
}

tHistoryStatus tHistoryBrowser::Load(int32_t number, tHistoryMode mode, const QDateTime& start)
{
    number_ = number;
    const tHistoryStatus status = index_.Update(history_.FilePath(number), number == MultiHistoryNumber);
    // On Failed the previous records and shown list stay, and serial_ is not raised.
    if (status == tHistoryStatus::Failed) return status;
    ++serial_;
    auto shown = std::make_shared<std::vector<int>>();
    if (status == tHistoryStatus::Ok) {
        records_ = index_.Records();
        const int count = int(records_->size());
        if (mode == tHistoryMode::All) {
            shown->resize(count);
            std::iota(shown->begin(), shown->end(), 0);
        } else if (mode == tHistoryMode::FromMoment) {
            const int64_t from = history::TimeKey(start);
            for (int n = 0; n < count; ++n)
                if (history::TimeKey((*records_)[n].head) >= from) shown->push_back(n);
        } else {
            // MessageWindow and Last20 both show the last kSlots records; a shorter file shows
            // all.
            for (int n = std::max(0, count - history::kSlots); n < count; ++n) shown->push_back(n);
        }
    } else {
        // Any other status shows no records.
        records_ = std::make_shared<tHistoryIndex::tRecords>();
    }
    shown_ = std::move(shown);
    return status;
}

QDateTime tHistoryBrowser::FirstTime() const
{
    if (shown_->empty()) return {};
    return history::RecordTime((*records_)[shown_->front()].head);
}

std::vector<tHistoryRecord> tHistoryBrowser::Records(int first, int count)
{
    std::vector<tHistoryRecord> result;
    first = std::clamp(first, 0, Count());
    // Example: Count() 10, first 8, count 5 gives count 2.
    count = std::clamp(count, 0, Count() - first);
    if (count == 0) return result;
    std::vector<history::tRecordRef> refs;
    refs.reserve(count);
    for (int n = first; n < first + count; ++n) refs.push_back((*records_)[(*shown_)[n]]);

    tHistoryFile file;
    // A file still held after kWaitMs yields no records.
    if (file.OpenWaiting(index_.Path(), tHistoryFile::tAccess::Read, kWaitMs) != tHistoryStatus::Ok) return result;
    result.reserve(count);
    history::ReadTexts(file, refs.data(), refs.size(), MultiFile(), [&](const auto& ref, const char* cipher) {
        result.push_back(history_.Decode(number_, ref, cipher));
        return true;
    });
    return result;
}

bool tHistoryBrowser::Find(const tFindOptions& options, tFindPlace from, std::function<void(const tFindHit&)> done)
{
    const tSearchInput input{index_.Path(), MultiFile(), index_.Generation(), records_, shown_};
    const uint64_t serial = serial_;
    return search_.Start(input, options, from, [this, serial, done = std::move(done)](const tFindHit& hit) {
        // Hits of a search begun before a later Load or Clear are dropped.
        if (serial == serial_) done(hit);
    });
}

}  // namespace kestrava
