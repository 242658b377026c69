/*
 * Stores and reads the encrypted history files. Enqueue places entries on a queue bounded by count
 * and bytes; the writer thread in Run takes the whole queue, groups it by file, and WriteRun
 * appends each group with one sync. A file that fails rests for a pause that doubles on each
 * further failure, and Report hands outcomes back to the main thread, where each done callback
 * learns whether its record was stored. writeMutex_ serializes every file write, queueMutex_
 * guards the queue and its counters, and epochs let DeleteContactFiles drop records queued before
 * a delete. Files a crash may have damaged are mended once, by the writer at start or before the
 * first read.
 */
#include "messaging/History.h"

#include "app/ErrorLog.h"
#include "app/EventWait.h"
#include "app/Frontend.h"
#include "app/Language.h"
#include "base/Clock.h"
#include "contacts/ContactsFileDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace kestrava {

namespace {

// Numbers given to the error log for failures to write, to locate and to read.
constexpr int kErrorWriting = 8;
constexpr int kErrorLocating = 101;
constexpr int kErrorReading = 202;
// A file another opener holds is tried again this soon.
constexpr int kInUseRetryMs = 20;
// How long a reader waits for a file the writer holds for a moment.
constexpr int kReadWaitMs = 500;

QString NameOfSpecial(int32_t number)
{
    // The special files have fixed names in the warning instead of a contact's name.
    if (number == MultiHistoryNumber) return QStringLiteral("Многоадресные");
    if (number == ServiceHistoryNumber) return QStringLiteral("Служебные");
    return {};
}

// A steady clock keeps pauses and waits unaffected by changes to the wall clock.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// These built-in texts are used until SetWarningTexts supplies translated ones.
tHistory::tHistory(const tFolders& folders, int32_t ownUid, QByteArray historyKey, const tClock& clock, tErrorLog& log,
                   tFrontend& frontend)
    : folders_(folders),
      ownUid_(ownUid),
      key_(historyKey),
      clock_(clock),
      log_(log),
      frontend_(frontend),
      cantAddMessage_(QStringLiteral("Не удаётся записать сообщение в историю переписки с контактом")),
      notAcknowledged_(QStringLiteral("Пока запись невозможна, сообщения контактов не подтверждаются: отправители "
                                      "пришлют их снова. Свои сообщения записываются, как только это станет "
                                      "возможно. Проверьте место на диске и права на папку History."))
{
}

// stop_ is set under the lock so the writer cannot miss the wake between checking it and waiting.
tHistory::~tHistory()
{
    {
        std::lock_guard lock(queueMutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void tHistory::SetWarningTexts(const tLanguageTexts& texts)
{
    // An empty translation keeps the current text.
    if (const QString text = texts.Text("Warning", "CantAddMessage"); !text.isEmpty()) cantAddMessage_ = text;
    if (const QString text = texts.Text("Warning", "NotAcknowledged"); !text.isEmpty()) notAcknowledged_ = text;
}

QString tHistory::FilePath(int32_t number) const
{
    return folders_.HistoryFile(ownUid_, number);
}

int32_t tHistory::FileNumber(const tHistoryList& entry)
{
    // Own and Contact entries go to the file of their own number; Multi and Service go to fixed
    // files.
    switch (entry.kind) {
        case tHistoryKind::Multi:
            return MultiHistoryNumber;
        case tHistoryKind::Service:
            return ServiceHistoryNumber;
        case tHistoryKind::Own:
        case tHistoryKind::Contact:
            break;
    }
    return entry.number;
}

// --- writing -------------------------------------------------------------------------

void tHistory::StartWriter()
{
    // A second call leaves the running thread alone.
    if (writer_.joinable()) return;
    writer_ = std::thread([this] { Run(); });
}

bool tHistory::Enqueue(tHistoryList entry)
{
    entry.queuedMs = SteadyMs();
    // The epoch taken here is compared later with deletedAt_ to tell whether the record was queued
    // before its file was deleted.
    entry.epoch = epoch_;
    const qint64 bytes = entry.text.size();
    bool queued = false;
    {
        std::lock_guard lock(queueMutex_);
        // inFlight_ counts entries the writer has already taken, so the bound covers those still
        // being written. A refused entry is logged and dropped, and its done callback is not
        // called.
        if (queue_.size() + inFlight_ < kMaxQueued && queuedBytes_ + bytes <= kMaxQueuedBytes) {
            queuedBytes_ += bytes;
            queue_.push_back(std::move(entry));
            // fresh_ makes the writer write at once, even while a retry pause runs.
            fresh_ = true;
            queued = true;
        }
    }
    if (!queued) {
        log_.ErrorLog(kErrorWriting);
        return false;
    }
    wake_.notify_one();
    return true;
}

bool tHistory::AddHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time,
                               tHistoryStored done)
{
    // Service entries always go to the service file, whatever number was given.
    if (kind == tHistoryKind::Service) number = ServiceHistoryNumber;
    // A contact's number must not lead into the service or multi-address
    // file, whose records are laid out differently.
    if (kind != tHistoryKind::Service && !IsContactUid(number)) {
        log_.ErrorLog(kErrorWriting);
        return false;
    }
    // An invalid time is replaced by the clock's current time, and the text is cut to kMaxText
    // bytes.
    return Enqueue({.kind = kind,
                    .number = number,
                    .time = time.isValid() ? time : clock_.Now(),
                    .text = text.left(history::kMaxText),
                    .done = std::move(done)});
}

bool tHistory::StoreReceived(int32_t number, const QByteArray& text, const QDateTime& time, tHistoryStored done)
{
    if (!IsContactUid(number)) {
        log_.ErrorLog(kErrorWriting);
        return false;
    }
    // senderResends marks a contact's message whose sender sends it again when it is not
    // acknowledged; WriteBatch fails such records quickly instead of holding them.
    return Enqueue({.kind = tHistoryKind::Contact,
                    .number = number,
                    .time = time.isValid() ? time : clock_.Now(),
                    .text = text.left(history::kMaxText),
                    .done = std::move(done),
                    .senderResends = true});
}

tHistoryStatus tHistory::WriteRun(const tHistoryList* entries, size_t count)
{
    // Every entry of a run goes to the same file, so the first entry names it.
    const int32_t number = FileNumber(entries[0]);
    const bool multi = number == MultiHistoryNumber;
    const QString path = FilePath(number);
    tHistoryFile file;
    const tHistoryStatus opened = file.Open(path, tHistoryFile::tAccess::Write);
    if (opened != tHistoryStatus::Ok) return opened;
    // A file as this writer left it, whose tail shows no crash, needs no
    // repair; any other is walked whole and mended.
    const auto known = written_.find(path);
    const tHistoryFile::tIdentity now = file.Identity();
    // The tail check is skipped only for a file whose identity is unchanged since this writer last
    // wrote it.
    const bool sound = known != written_.end() && known->second == now && history::LooksSound(file, now.size, multi);
    // Otherwise RepairForAppend walks and mends the file, answering the offset to append at or a
    // negative value on failure.
    const qint64 at = sound ? now.size : history::RepairForAppend(file, multi);
    if (at < 0) {
        // A failed repair forgets the identity, so the next write checks the file again.
        written_.erase(path);
        return tHistoryStatus::Failed;
    }
    std::vector<QByteArray> records;
    records.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        const tHistoryList& entry = entries[n];
        const bool own = entry.kind == tHistoryKind::Own;
        // All records of the run are encoded first and then appended in one call.
        records.push_back(history::EncodeRecord(multi, own, entry.number, entry.time, entry.text, key_));
    }
    bool headerWritten = false;
    const bool appended = history::AppendRecords(file, at, records, &headerWritten);
    // Only what reached the disk counts as stored: records whose flush
    // failed are cut off again, and the header is mended by the next append.
    if (!appended || !file.Sync()) {
        // Records appended but not synced are cut back to the old end, so the file holds nothing
        // unconfirmed.
        if (appended) file.Truncate(at);
        written_.erase(path);
        return tHistoryStatus::Failed;
    }
    ++syncs_;
    // The identity is kept only when the header was written; otherwise the next append walks and
    // mends the file again.
    if (headerWritten)
        written_[path] = file.Identity();
    else
        written_.erase(path);
    return tHistoryStatus::Ok;
}

bool tHistory::WriteHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time)
{
    // This synchronous write bypasses the queue and uses the caller's time as given.
    const tHistoryList entry{.kind = kind, .number = number, .time = time, .text = text};
    tHistoryStatus status = tHistoryStatus::Failed;
    {
        std::lock_guard lock(writeMutex_);
        status = WriteRun(&entry, 1);
    }
    if (status != tHistoryStatus::Ok) return false;
    // A file written successfully counts as mended, so a later read does not mend it again.
    NoteMended(FilePath(FileNumber(entry)));
    return true;
}

tHistory::tBatchResult tHistory::WriteBatch(std::vector<tHistoryList> batch, bool force)
{
    tBatchResult result;
    const qint64 now = SteadyMs();
    // The records of one file, in the order they came, written together
    // with one flush.
    std::vector<int32_t> order;
    // The map collects each file's records, while order keeps the files in the order their first
    // record came.
    std::map<int32_t, std::vector<tHistoryList>> files;
    for (tHistoryList& entry : batch) {
        const int32_t number = FileNumber(entry);
        auto [it, added] = files.try_emplace(number);
        if (added) order.push_back(number);
        it->second.push_back(std::move(entry));
    }
    for (const int32_t number : order) {
        std::vector<tHistoryList> group;
        // Records queued before their file was deleted go with it.
        const auto deleted = deletedAt_.find(number);
        for (tHistoryList& entry : files[number]) {
            // A record queued before its file's deletion is reported as not stored and never
            // written.
            if (deleted != deletedAt_.end() && entry.epoch < deleted->second)
                result.outcomes.push_back({std::move(entry.done), false});
            else
                group.push_back(std::move(entry));
        }
        if (group.empty()) continue;

        tPause* pause = nullptr;
        if (const auto it = paused_.find(number); it != paused_.end()) pause = &it->second;
        // answerable is true when any record in the group comes from a sender who waits for the
        // answer.
        const bool answerable = std::any_of(group.begin(), group.end(), [](const auto& e) { return e.senderResends; });
        // A file that failed rests until its pause is over; a contact's
        // message still tries it, since its sender waits for the answer.
        if (pause && pause->untilMs > now && !force && !answerable) {
            // retryAtMs becomes the earliest end of any pause met, and stays -1 when none.
            result.retryAtMs = result.retryAtMs < 0 ? pause->untilMs : std::min(result.retryAtMs, pause->untilMs);
            for (tHistoryList& entry : group) result.kept.push_back(std::move(entry));
            continue;
        }
        const tHistoryStatus status = WriteRun(group.data(), group.size());
        if (status == tHistoryStatus::Ok) {
            result.mended.push_back(FilePath(number));
            result.written += int(group.size());
            for (tHistoryList& entry : group) result.outcomes.push_back({std::move(entry.done), true});
            // A success clears the file's backoff.
            paused_.erase(number);
            continue;
        }
        const bool inUse = status == tHistoryStatus::InUse;
        result.inUse |= inUse;
        if (!inUse) result.failed.push_back(number);
        tPause& next = paused_[number];
        if (inUse) {
            // A file held by another opener is retried after a short fixed pause, with no backoff,
            // no logging and no warning.
            next.untilMs = now + kInUseRetryMs;
        } else {
            // A real failure waits nextMs, and each further failure doubles that pause up to
            // kLastRetryMs.
            next.untilMs = now + next.nextMs;
            next.nextMs = std::min(next.nextMs * 2, kLastRetryMs);
        }
        bool keptAny = false;
        for (tHistoryList& entry : group) {
            // Unacknowledged, a contact's message comes again; kept, it would
            // hold its sender's answer for as long as the disk is full.
            if (entry.senderResends && (!inUse || now - entry.queuedMs >= kInUseWaitMs)) {
                result.outcomes.push_back({std::move(entry.done), false});
            } else {
                result.kept.push_back(std::move(entry));
                keptAny = true;
            }
        }
        // A retry time is set only when something was kept for it.
        if (keptAny) result.retryAtMs = result.retryAtMs < 0 ? next.untilMs : std::min(result.retryAtMs, next.untilMs);
    }
    return result;
}

std::vector<tHistoryList> tHistory::TakeQueue(qint64* bytes)
{
    *bytes = 0;
    std::lock_guard lock(queueMutex_);
    // The taken bytes are counted here so Finish can release them from queuedBytes_.
    for (const tHistoryList& entry : queue_) *bytes += entry.text.size();
    std::vector<tHistoryList> batch(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    fresh_ = false;
    // Taken entries stay counted in inFlight_ until Finish.
    inFlight_ += batch.size();
    return batch;
}

void tHistory::Finish(size_t taken, qint64 takenBytes, tBatchResult& result)
{
    qint64 keptBytes = 0;
    for (const tHistoryList& entry : result.kept) keptBytes += entry.text.size();
    std::lock_guard lock(queueMutex_);
    // What was taken counts against the bounds until it is done with.
    inFlight_ -= taken;
    // Bytes of kept entries stay counted, because those entries go back onto the queue.
    queuedBytes_ -= takenBytes - keptBytes;
    // Kept entries are pushed to the front in reverse, so they stay ahead of newer records and
    // keep their original order.
    for (auto it = result.kept.rbegin(); it != result.kept.rend(); ++it) queue_.push_front(std::move(*it));
    // An empty take leaves the previous retry time in place.
    if (taken != 0) retryAtMs_ = result.retryAtMs;
}

void tHistory::Settle(tBatchResult& result)
{
    for (const QString& path : result.mended) NoteMended(path);
    for (const int32_t number : result.failed) Failed(number);
    // Callbacks are not run on this thread; Report posts them to the main thread.
    Report(std::move(result.outcomes));
}

void tHistory::Report(std::vector<tOutcome> outcomes)
{
    if (outcomes.empty()) return;
    // The outcomes pass to the main thread through a list of our own, so
    // that what the writer built is handed over under a lock.
    bool post = false;
    {
        std::lock_guard lock(reportMutex_);
        for (tOutcome& outcome : outcomes) reported_.push_back(std::move(outcome));
        // Only one delivery is posted at a time, and later reports join the list it will pick up.
        post = !reportPosted_;
        reportPosted_ = true;
    }
    if (post)
        QMetaObject::invokeMethod(
            &context_, [this] { DeliverReports(); }, Qt::QueuedConnection);
}

void tHistory::DeliverReports()
{
    std::vector<tOutcome> outcomes;
    {
        std::lock_guard lock(reportMutex_);
        // reportPosted_ is reset in the same locked step as the swap, so a report that comes later
        // posts a new delivery.
        outcomes.swap(reported_);
        reportPosted_ = false;
    }
    for (const tOutcome& outcome : outcomes)
        if (outcome.done) outcome.done(outcome.stored);
}

void tHistory::Failed(int32_t number)
{
    log_.ErrorLog(kErrorWriting);
    // The warning box appears at most once for this object, because warned_ is only ever set here.
    if (!warned_.exchange(true)) ShowWarning(number);
}

void tHistory::ShowWarning(int32_t number)
{
    // Names come from the table, on the main thread; the modal box runs
    // from the event loop, never inside a write.
    QMetaObject::invokeMethod(
        &context_,
        [this, number] {
            QString name = NameOfSpecial(number);
            // When no name function is set or it answers nothing, the number itself is shown.
            if (name.isEmpty()) name = nameOf_ ? nameOf_(number) : QString();
            if (name.isEmpty()) name = QString::number(number);
            frontend_.MessageDialog(
                cantAddMessage_ + QStringLiteral("\r\n'") + name + QStringLiteral("'\r\n") + notAcknowledged_,
                tDialogKind::Warning, mbOK);
        },
        Qt::QueuedConnection);
}

void tHistory::Run()
{
    // First the files a crash may have left behind, one at a time, each
    // after whatever records wait.
    QStringList mend;
    const QDir folder(folders_.HistoryFolder(ownUid_));
    // Hidden and system files are included, so every history file gets mended.
    for (const QString& name : folder.entryList({QStringLiteral("*.hst")}, QDir::Files | QDir::System | QDir::Hidden))
        mend << folder.filePath(name);

    std::unique_lock lock(queueMutex_);
    while (!stop_) {
        // Records are written first: when the queue is fresh, when no retry is pending, or when
        // the retry time has come. Mending waits until then.
        const bool due = !queue_.empty() && (fresh_ || retryAtMs_ < 0 || SteadyMs() >= retryAtMs_);
        if (due) {
            // The queue lock is released while writing; TakeQueue and Finish take it themselves.
            lock.unlock();
            qint64 bytes = 0;
            std::vector<tHistoryList> batch = TakeQueue(&bytes);
            const size_t taken = batch.size();
            tBatchResult result;
            {
                std::lock_guard write(writeMutex_);
                result = WriteBatch(std::move(batch), false);
            }
            Settle(result);
            // Outcomes are reported before Finish lowers inFlight_, so a Flush waiting on
            // inFlight_ ends only after them.
            Finish(taken, bytes, result);
            lock.lock();
            continue;
        }
        if (!mend.isEmpty()) {
            const QString path = mend.takeFirst();
            lock.unlock();
            // Files already mended by a write or a read are skipped, and the multi-address layout
            // is chosen by the file name.
            if (!Mended(path)) Mend(path, path.endsWith(QStringLiteral("/99999999.hst")));
            lock.lock();
            continue;
        }
        if (!queue_.empty() && retryAtMs_ >= 0)
            wake_.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(1, retryAtMs_ - SteadyMs())));
        else
            wake_.wait(lock);
    }
}

int tHistory::Flush(bool atExit, int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    int written = 0;
    for (;;) {
        qint64 bytes = 0;
        std::vector<tHistoryList> batch = TakeQueue(&bytes);
        const size_t taken = batch.size();
        tBatchResult result;
        if (taken != 0) {
            std::lock_guard write(writeMutex_);
            // force makes this flush write even files whose pause has not ended.
            result = WriteBatch(std::move(batch), true);
        }
        written += result.written;
        Settle(result);
        const bool inUse = result.inUse;
        Finish(taken, bytes, result);
        // FlushNow makes exactly one pass.
        if (!atExit) break;
        bool busy = false;
        {
            std::lock_guard lock(queueMutex_);
            busy = inFlight_ != 0;
            // Flushing at exit is done once nothing is queued and the writer holds nothing.
            if (queue_.empty() && !busy) break;
        }
        // Only a file that another opener holds for a moment, or the
        // writer's last records, are waited for.
        if ((!inUse && !busy) || timer.elapsed() >= waitMs) break;
        // Events are processed during each 10 ms wait.
        WaitWithEvents(10, [] { return false; });
    }
    if (atExit && QueueLength() != 0) {
        log_.ErrorLog(kErrorWriting);
        // Whatever is still left at exit is logged, and the queued part is reported as not stored.
        ClearHistoryQueue();
    }
    return written;
}

int tHistory::FlushNow()
{
    return Flush(false, 0);
}

int tHistory::FlushAtExit(int waitMs)
{
    return Flush(true, waitMs);
}

void tHistory::ClearHistoryQueue()
{
    std::vector<tOutcome> outcomes;
    {
        std::lock_guard lock(queueMutex_);
        for (tHistoryList& entry : queue_) {
            // Only queued entries are dropped; those the writer took stay counted in inFlight_.
            queuedBytes_ -= entry.text.size();
            outcomes.push_back({std::move(entry.done), false});
        }
        queue_.clear();
    }
    Report(std::move(outcomes));
}

size_t tHistory::QueueLength() const
{
    std::lock_guard lock(queueMutex_);
    return queue_.size() + inFlight_;
}

// --- mending -------------------------------------------------------------------------

bool tHistory::Mended(const QString& path) const
{
    std::lock_guard lock(mendedMutex_);
    return mended_.count(path) != 0;
}

void tHistory::NoteMended(const QString& path)
{
    std::lock_guard lock(mendedMutex_);
    mended_.insert(path);
}

bool tHistory::Mend(const QString& path, bool multi)
{
    tHistoryFile file;
    const tHistoryStatus status = file.Open(path, tHistoryFile::tAccess::Exclusive);
    // A missing file has nothing to mend and counts as done.
    if (status == tHistoryStatus::Missing) return true;
    if (status != tHistoryStatus::Ok) return false;
    const qint64 size = file.Size();
    if (size < 0) return false;
    // A sound file is left as it is; one that a crash cut or whose header
    // fell behind is brought back before anyone reads it.
    if (!history::LooksSound(file, size, multi) && (history::RepairForAppend(file, multi) < 0 || !file.Sync())) {
        log_.ErrorLog(kErrorWriting);
        return false;
    }
    NoteMended(path);
    return true;
}

// --- reading -------------------------------------------------------------------------

int32_t tHistory::SenderOf(int32_t number, const history::tRecordRef& ref) const
{
    // Own records carry this user's uid, multi-address records hold their sender in the head, and
    // a contact's file belongs to that contact.
    if (ref.head.Own()) return ownUid_;
    if (number == MultiHistoryNumber) return ref.head.sender;
    return number;
}

tHistoryRecord tHistory::Decode(int32_t number, const history::tRecordRef& ref, const char* cipher) const
{
    return {ref.offset, history::RecordTime(ref.head), ref.head.Own(), SenderOf(number, ref),
            history::DecodeText(cipher, ref.head.length, key_)};
}

tHistoryRead tHistory::ReadHistory(int32_t number, tHistoryMode mode, int lastRecords, const QDateTime& start)
{
    tHistoryRead result;
    const QString path = FilePath(number);
    const bool multi = number == MultiHistoryNumber;
    // A file is mended once before it is first read, unless the writer
    // already did (at login, or by writing to it).
    if (!Mended(path)) Mend(path, multi);
    tHistoryFile file;
    // Waits up to 500 ms for a file that the writer holds for a moment.
    result.status = file.OpenWaiting(path, tHistoryFile::tAccess::Read, kReadWaitMs);
    if (result.status != tHistoryStatus::Ok) {
        if (result.status == tHistoryStatus::Failed) log_.ErrorLog(kErrorLocating);
        return result;
    }
    const qint64 size = file.Size();
    if (size < 0) {
        log_.ErrorLog(kErrorLocating);
        result.status = tHistoryStatus::Failed;
        return result;
    }
    if (size < history::kMinFileWithRecord) {
        // Too short to hold a record: a damaged file, removed when nobody
        // else has it open.
        file.Close();
        // The file is removed only if it is still too short after an exclusive open; the result
        // stays Ok with no records.
        if (file.Open(path, tHistoryFile::tAccess::Exclusive) == tHistoryStatus::Ok &&
            file.Size() < history::kMinFileWithRecord)
            file.Unlink();
        return result;
    }

    std::vector<history::tRecordRef> refs;
    if (mode == tHistoryMode::MessageWindow || mode == tHistoryMode::Last20) {
        // Last20 takes kSlots records, and MessageWindow takes lastRecords clamped to 0..kSlots.
        const int wanted = mode == tHistoryMode::Last20 ? history::kSlots : std::clamp(lastRecords, 0, history::kSlots);
        if (wanted == 0) return result;
        const auto newest = history::NewestRecords(file, size, multi);
        if (!newest) {
            log_.ErrorLog(kErrorLocating);
            result.status = tHistoryStatus::Failed;
            return result;
        }
        const size_t count = std::min(newest->size(), size_t(wanted));
        // The last count records are taken: with 30 of the newest found and 10 wanted, the final
        // 10 are kept.
        refs.assign(newest->end() - qsizetype(count), newest->end());
    } else {
        // FromMoment keeps records at or after start's time key; any other mode starts from key 0,
        // which keeps every record.
        const int64_t from = mode == tHistoryMode::FromMoment ? history::TimeKey(start) : 0;
        const qint64 end = history::WalkRecords(file, history::kHeaderSize, size, multi, [&](const auto& ref) {
            if (history::TimeKey(ref.head) >= from) refs.push_back(ref);
            return true;
        });
        if (end < 0) {
            log_.ErrorLog(kErrorReading);
            result.status = tHistoryStatus::Failed;
            return result;
        }
    }
    result.records.reserve(refs.size());
    // The texts are read for the chosen records only and decoded in their order.
    const bool read = history::ReadTexts(file, refs.data(), refs.size(), multi, [&](const auto& ref, const char* c) {
        result.records.push_back(Decode(number, ref, c));
        return true;
    });
    if (!read) {
        log_.ErrorLog(kErrorReading);
        result.status = tHistoryStatus::Failed;
    }
    return result;
}

tHistoryStatus tHistory::DeleteHistory(int32_t number)
{
    const QString path = FilePath(number);
    // isSymLink tests the path itself, so a link is recognised even when its target is missing.
    if (QFileInfo(path).isSymLink()) {
        // Not a history file but a link planted under its name: remove the
        // link itself, never what it points to.
        return QFile::remove(path) ? tHistoryStatus::Ok : tHistoryStatus::Failed;
    }
    tHistoryFile file;
    // An exclusive open fails while another opener holds the file, and that status is answered
    // unchanged.
    const tHistoryStatus status = file.Open(path, tHistoryFile::tAccess::Exclusive);
    if (status != tHistoryStatus::Ok) return status;
    return file.Unlink() ? tHistoryStatus::Ok : tHistoryStatus::Failed;
}

void tHistory::DeleteContactFiles(int32_t number)
{
    // Records still queued for the contact would bring its file back; those
    // the writer has taken already are dropped by it.
    const uint64_t epoch = ++epoch_;
    std::vector<tOutcome> outcomes;
    {
        std::lock_guard lock(queueMutex_);
        std::erase_if(queue_, [&](tHistoryList& entry) {
            const bool drop = FileNumber(entry) == number;
            if (drop) {
                queuedBytes_ -= entry.text.size();
                outcomes.push_back({std::move(entry.done), false});
            }
            return drop;
        });
    }
    Report(std::move(outcomes));
    // writeMutex_ waits for any batch being written; deletedAt_ is then in place before the next
    // one starts.
    std::lock_guard write(writeMutex_);
    deletedAt_[number] = epoch;
    // Forgetting the identity makes a file created later be checked whole on its first append.
    written_.erase(FilePath(number));
    DeleteStoredContactFiles(folders_, ownUid_, number);
}

}  // namespace kestrava
