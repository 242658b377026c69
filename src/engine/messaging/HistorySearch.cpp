/*
 * Finds the next or previous match of a Windows-1251 byte string in the deciphered record texts,
 * taken in the order a view shows them. Prepare deciphers the texts into one plain buffer plus a
 * case-folded twin, indexed per record, and keeps them across searches while the path and index
 * generation stay the same. When the texts would pass the size limit or cannot be read, Find falls
 * back to Stream, which deciphers only the records in range on each search. Start runs Find on a
 * worker thread and posts the hit back through notifier_, and cancel_ stops either loop between
 * records.
 */
#include "messaging/HistorySearch.h"

#include "base/Cp1251.h"

#include <QMetaObject>
#include <array>
#include <climits>
#include <functional>

namespace kestrava {

namespace {

// A byte folds to the byte of its lowercase form when lowercasing goes through Windows-1251 and
// back to exactly one byte; a '?' standing for an unmappable character is refused, so such
// characters do not all fold onto '?'. The word table marks letters, digits and '_' for whole-word
// checks.
struct tCharTables {
    std::array<uint8_t, 256> fold{};
    std::array<bool, 256> word{};
    tCharTables()
    {
        for (int c = 0; c < 256; ++c) {
            const QString text = FromCp1251(QByteArray(1, char(c)));
            const QByteArray lower = ToCp1251(text.toLower());
            fold[c] = lower.size() == 1 && (lower[0] != '?' || c == '?') ? uint8_t(lower[0]) : uint8_t(c);
            word[c] = c == '_' || (text.size() == 1 && text[0].isLetterOrNumber());
        }
    }
};

const tCharTables& Tables()
{
    // Built once on first use; a function-local static is initialised thread-safely, so the worker
    // and the main thread can both call this.
    static const tCharTables tables;
    return tables;
}

// Case folding of Windows-1251 text, in place.
void Fold(QByteArray& text)
{
    // The mapping is byte for byte, so folded text keeps the same length and offsets as the plain
    // text.
    const auto& fold = Tables().fold;
    for (char& c : text) c = char(fold[uint8_t(c)]);
}

// The worker may wait longer than the main thread for a writer.
constexpr int kWorkerWaitMs = 200;

// Matches of a needle inside one record's text.
class tMatcher {
public:
    // needle_ is declared before searcher_, so it is built first, and the searcher's iterators
    // point into this object's own copy.
    tMatcher(const QByteArray& needle, bool wholeWord)
        : needle_(needle), wholeWord_(wholeWord), searcher_(needle_.cbegin(), needle_.cend())
    {
    }

    // The first match at or after `from` that ends by `end` (default: the
    // end of the text), or -1.
    qsizetype First(const char* text, qsizetype size, qsizetype from, qsizetype end = -1) const
    {
        if (end < 0) end = size;
        // The searcher returns the leftmost match; when that match is not a whole word, the scan
        // resumes one byte past it, so overlapping candidates are still tried.
        for (qsizetype at = from; at >= 0 && at + needle_.size() <= end; ++at) {
            const char* found = searcher_(text + at, text + end).first;
            if (found == text + end) return -1;
            at = found - text;
            if (Whole(text, size, at)) return at;
        }
        return -1;
    }

    // The last match that starts before `limit`, or -1.
    qsizetype Last(const char* text, qsizetype size, qsizetype limit) const
    {
        qsizetype last = -1;
        // A match starting at limit - 1 ends at limit - 1 + length, so that is the end allowed,
        // and one starting at limit does not fit; for example, limit 5 with a 3-byte needle gives
        // end 7. A limit at or past the size, such as LLONG_MAX, takes the whole text and avoids
        // an overflowing sum.
        const qsizetype end = limit >= size ? size : std::min(size, limit - 1 + needle_.size());
        // Walks every match in order and keeps the last one.
        for (qsizetype at = First(text, size, 0, end); at >= 0; at = First(text, size, at + 1, end)) last = at;
        return last;
    }

    int Length() const { return int(needle_.size()); }

private:
    bool Whole(const char* text, qsizetype size, qsizetype at) const
    {
        if (!wholeWord_) return true;
        const auto& word = Tables().word;
        const qsizetype end = at + needle_.size();
        // The bytes beside the match are checked against the full text, even when First was
        // limited by `end`.
        return (at == 0 || !word[uint8_t(text[at - 1])]) && (end == size || !word[uint8_t(text[end])]);
    }

    const QByteArray needle_;
    const bool wholeWord_;
    const std::boyer_moore_horspool_searcher<QByteArray::const_iterator> searcher_;
};

}  // namespace

struct tHistorySearch::tTexts {
    QString path;
    uint64_t generation = 0;
    // Text of index record i: [starts[i], starts[i + 1]) in both buffers.
    std::vector<qint64> starts{0};
    QByteArray plain, folded;

    // starts always holds one more entry than there are texts, beginning with 0.
    size_t Count() const { return starts.size() - 1; }
};

tHistorySearch::tHistorySearch(const tRc6Key& key, qint64 maxKeptText) : key_(key), maxKeptText_(maxKeptText) {}

tHistorySearch::~tHistorySearch()
{
    // The worker captures this object, so it must stop and be joined before the members are
    // destroyed.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

bool tHistorySearch::Prepare(const tSearchInput& input)
{
    // A new generation means the index was walked again, so the kept texts may no longer line up
    // with its records.
    if (texts_ && (texts_->path != input.path || texts_->generation != input.generation)) texts_.reset();
    if (!texts_) {
        texts_ = std::make_unique<tTexts>();
        texts_->path = input.path;
        texts_->generation = input.generation;
    }
    const auto& records = *input.records;
    const size_t have = texts_->Count();
    // Only records added to the index since the last call still need deciphering.
    if (have >= records.size()) return true;

    qint64 more = 0;
    // Cipher sizes bound the plain bytes from above, since each text is at most its enciphered
    // size minus one; for example, texts of 20 and 16 bytes count as 32 + 32.
    for (size_t n = have; n < records.size(); ++n) more += history::CipherSize(records[n].head.length);
    tHistoryFile file;
    // Over the limit, or with the file unavailable, the kept texts are dropped and the caller
    // streams instead.
    if (texts_->plain.size() + more > maxKeptText_ ||
        file.OpenWaiting(input.path, tHistoryFile::tAccess::Read, kWorkerWaitMs) != tHistoryStatus::Ok) {
        texts_.reset();
        return false;
    }
    tTexts& texts = *texts_;
    texts.plain.reserve(texts.plain.size() + more);
    texts.starts.reserve(records.size() + 1);
    const bool read = history::ReadTexts(file, records.data() + have, records.size() - have, input.multiFile,
                                         [this, &texts](const history::tRecordRef& ref, const char* cipher) {
                                             const qsizetype at = texts.plain.size();
                                             texts.plain.append(cipher, history::CipherSize(ref.head.length));
                                             // Deciphers in place only the bytes just appended,
                                             // and the resize then cuts the padding so the next
                                             // text starts right after this one.
                                             key_.DecipherBlocks(texts.plain.data() + at, texts.plain.size() - at);
                                             texts.plain.resize(at + ref.head.length);
                                             texts.starts.push_back(texts.plain.size());
                                             return !cancel_;
                                         });
    // A cancelled or short read leaves texts that do not cover every record, so nothing is kept.
    if (!read || texts.Count() != records.size()) {
        texts_.reset();
        return false;
    }
    // Only the bytes past what was folded before are new, and folding just those keeps both
    // buffers the same length.
    QByteArray added = texts.plain.mid(texts.folded.size());
    Fold(added);
    texts.folded += added;
    return true;
}

tFindHit tHistorySearch::Find(const tSearchInput& input, const tFindOptions& options, tFindPlace from)
{
    // An empty needle matches nothing.
    if (options.text.isEmpty() || !input.records) return {};
    QByteArray needle = options.text;
    // Without matchCase both the needle and the texts are folded, so the comparison ignores case.
    if (!options.matchCase) Fold(needle);
    // When the texts cannot be kept, the same search runs over records deciphered afresh.
    if (!Prepare(input)) return Stream(input, options, from);

    const tMatcher matcher(needle, options.wholeWord);
    const QByteArray& haystack = options.matchCase ? texts_->plain : texts_->folded;
    const auto& starts = texts_->starts;
    const int shown = input.shown ? int(input.shown->size()) : int(input.records->size());
    // Maps a view position to an index record; without a shown list the two are the same.
    auto index = [&input](int position) { return input.shown ? (*input.shown)[position] : position; };
    auto search = [&](int position, bool down, qsizetype at) -> tFindHit {
        const int i = index(position);
        const char* text = haystack.constData() + starts[i];
        const qsizetype size = starts[i + 1] - starts[i];
        const qsizetype found = down ? matcher.First(text, size, at) : matcher.Last(text, size, at);
        if (found < 0) return {};
        return {true, position, int(found), matcher.Length()};
    };

    if (options.down) {
        // Downwards, only the starting record begins at from.offset and later records begin at
        // their start; for example, from {3, 10} searches position 3 from byte 10, then positions
        // 4, 5 and so on.
        for (int position = std::max(from.record, 0); position < shown && !cancel_; ++position)
            if (const tFindHit hit = search(position, true, position == from.record ? from.offset : 0); hit.found)
                return hit;
    } else {
        // Upwards, from.offset is the place a match must start before in the starting record,
        // while earlier records accept any place through LLONG_MAX.
        for (int position = std::min(from.record, shown - 1); position >= 0 && !cancel_; --position)
            if (const tFindHit hit = search(position, false, position == from.record ? from.offset : LLONG_MAX);
                hit.found)
                return hit;
    }
    return {};
}

tFindHit tHistorySearch::Stream(const tSearchInput& input, const tFindOptions& options, tFindPlace from)
{
    QByteArray needle = options.text;
    if (!options.matchCase) Fold(needle);
    const tMatcher matcher(needle, options.wholeWord);
    const int shown = input.shown ? int(input.shown->size()) : int(input.records->size());
    // Records are always read forwards: downwards from the start place to the end, upwards from
    // the first shown record up to it.
    const int first = options.down ? std::max(from.record, 0) : 0;
    const int last = options.down ? shown - 1 : std::min(from.record, shown - 1);
    std::vector<history::tRecordRef> refs;
    for (int position = first; position <= last; ++position)
        refs.push_back((*input.records)[input.shown ? (*input.shown)[position] : position]);

    tHistoryFile file;
    if (refs.empty() || file.OpenWaiting(input.path, tHistoryFile::tAccess::Read, kWorkerWaitMs) != tHistoryStatus::Ok)
        return {};
    tFindHit hit;
    // Counts callbacks to map each text back to its view position, so it relies on one call per
    // ref, in their order.
    int position = first;
    history::ReadTexts(
        file, refs.data(), refs.size(), input.multiFile, [&](const history::tRecordRef& ref, const char* cipher) {
            QByteArray text = history::DecodeText(cipher, ref.head.length, key_);
            if (!options.matchCase) Fold(text);
            const bool at = position == from.record;
            const qsizetype found = options.down
                                        ? matcher.First(text.constData(), text.size(), at ? from.offset : 0)
                                        : matcher.Last(text.constData(), text.size(), at ? from.offset : LLONG_MAX);
            // Upwards, a later match replaces an earlier one, which leaves the last match before
            // the start place.
            if (found >= 0) hit = {true, position, int(found), matcher.Length()};
            ++position;
            // Downwards the first match is the answer; upwards the last one.
            return !cancel_ && !(options.down && hit.found);
        });
    return hit;
}

bool tHistorySearch::Start(const tSearchInput& input, const tFindOptions& options, tFindPlace from,
                           std::function<void(const tFindHit&)> done)
{
    // At most one worker runs at a time.
    if (running_) return false;
    // The previous worker has finished but must still be joined, since assigning over a joinable
    // std::thread terminates the program.
    if (worker_.joinable()) worker_.join();
    cancel_ = false;
    running_ = true;
    // input is captured by value, so its shared pointers keep the record and shown lists alive
    // while the worker reads them.
    worker_ = std::thread([this, input, options, from, done = std::move(done)] {
        const tFindHit hit = Find(input, options, from);
        // Cleared before the result is posted, so `done` can start the next search.
        running_ = false;
        // Queued with notifier_ as context, the call runs in the thread notifier_ belongs to; if
        // notifier_ is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(
            &notifier_, [done, hit] { done(hit); }, Qt::QueuedConnection);
    });
    return true;
}

}  // namespace kestrava
