#include "messaging/History.h"

#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "app/Language.h"
#include "base/Clock.h"
#include "contacts/ContactsFileDisk.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <thread>

namespace kestrava {

namespace {

constexpr int kErrorWriting = 8;
constexpr int kErrorLocating = 101;
constexpr int kErrorReading = 202;
// Records written together in one opening of a file.
constexpr size_t kRunLength = 64;

QString NameOfSpecial(int32_t number)
{
    if (number == MultiHistoryNumber) return QStringLiteral("Многоадресные");
    if (number == ServiceHistoryNumber) return QStringLiteral("Служебные");
    return {};
}

}  // namespace

tHistory::tHistory(const tFolders& folders, int32_t ownUid, QByteArray historyKey, const tClock& clock, tErrorLog& log,
                   tFrontend& frontend)
    : folders_(folders),
      ownUid_(ownUid),
      key_(historyKey),
      clock_(clock),
      log_(log),
      frontend_(frontend),
      cantAddMessage_(QStringLiteral("Не удаётся записать сообщение в историю переписки с контактом")),
      exitFromKestrava_(QStringLiteral("Запись истории остановлена. Закройте Kestrava и запустите её снова."))
{
}

tHistory::~tHistory() = default;

void tHistory::SetWarningTexts(const tLanguageTexts& texts)
{
    if (const QString text = texts.Text("Warning", "CantAddMessage"); !text.isEmpty()) cantAddMessage_ = text;
    if (const QString text = texts.Text("Warning", "ExitFromKestrava"); !text.isEmpty()) exitFromKestrava_ = text;
}

QString tHistory::FilePath(int32_t number) const
{
    return folders_.HistoryFile(ownUid_, number);
}

int32_t tHistory::FileNumber(const tHistoryList& entry)
{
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

bool tHistory::AddHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time)
{
    if (kind == tHistoryKind::Service) number = ServiceHistoryNumber;
    // A contact's number must not lead into the service or multi-address
    // file, whose records are laid out differently.
    if (kind != tHistoryKind::Service && !IsContactUid(number)) {
        log_.ErrorLog(kErrorWriting);
        return false;
    }
    if (writingOff_) return false;
    tHistoryList entry{kind, number, time.isValid() ? time : clock_.Now(), text.left(history::kMaxText), 0};
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.size() < kMaxQueued && queuedBytes_ + entry.text.size() <= kMaxQueuedBytes) {
            queuedBytes_ += entry.text.size();
            queue_.push_back(std::move(entry));
            return true;
        }
    }
    log_.ErrorLog(kErrorWriting);
    return false;
}

tHistoryStatus tHistory::WriteRun(const tHistoryList* entries, size_t count)
{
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
    const bool sound = known != written_.end() && known->second == now && history::LooksSound(file, now.size, multi);
    const qint64 at = sound ? now.size : history::RepairForAppend(file, multi);
    if (at < 0) return tHistoryStatus::Failed;
    std::vector<QByteArray> records;
    records.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        const tHistoryList& entry = entries[n];
        const bool own = entry.kind == tHistoryKind::Own;
        records.push_back(history::EncodeRecord(multi, own, entry.number, entry.time, entry.text, key_));
    }
    bool headerWritten = false;
    const bool appended = history::AppendRecords(file, at, records, &headerWritten);
    if (appended && headerWritten)
        written_[path] = file.Identity();
    else
        written_.erase(path);
    return appended ? tHistoryStatus::Ok : tHistoryStatus::Failed;
}

bool tHistory::WriteHistoryEntry(tHistoryKind kind, int32_t number, const QByteArray& text, const QDateTime& time)
{
    if (writingOff_) return false;
    const tHistoryList entry{kind, number, time, text, 0};
    return WriteRun(&entry, 1) == tHistoryStatus::Ok;
}

int tHistory::WriteQueued(qint64 budgetNs, tHistoryStatus* stopped)
{
    QElapsedTimer timer;
    timer.start();
    int written = 0;
    *stopped = tHistoryStatus::Ok;
    while (!writingOff_ && timer.nsecsElapsed() < budgetNs) {
        // Only this thread removes records, so the head stays put while the
        // lock is released for the writing.
        std::vector<tHistoryList> run;
        {
            std::lock_guard lock(queueMutex_);
            if (queue_.empty()) break;
            const int32_t number = FileNumber(queue_.front());
            for (auto it = queue_.begin(); it != queue_.end() && run.size() < kRunLength; ++it) {
                if (FileNumber(*it) != number) break;
                run.push_back(*it);
            }
        }
        const tHistoryStatus status = WriteRun(run.data(), run.size());
        if (status != tHistoryStatus::Ok) {
            *stopped = status;
            break;
        }
        std::lock_guard lock(queueMutex_);
        for (size_t n = 0; n < run.size(); ++n) {
            queuedBytes_ -= queue_.front().text.size();
            queue_.pop_front();
        }
        written += int(run.size());
    }
    return written;
}

void tHistory::CountFailure()
{
    log_.ErrorLog(kErrorWriting);
    int32_t number = 0;
    int tries = 0;
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty()) return;
        tries = ++queue_.front().tries;
        number = queue_.front().number;
    }
    if (tries <= kMaxTries) return;
    writingOff_ = true;
    if (!warned_) {
        warned_ = true;
        ShowStopWarning(number);
    }
}

void tHistory::ShowStopWarning(int32_t number)
{
    QString name = NameOfSpecial(number);
    if (name.isEmpty()) name = nameOf_ ? nameOf_(number) : QString();
    if (name.isEmpty()) name = QString::number(number);
    const QString text = cantAddMessage_ + QStringLiteral("\r\n'") + name + QStringLiteral("'\r\n") + exitFromKestrava_;
    // The modal box runs after the tick, never inside it.
    tFrontend* frontend = &frontend_;
    QTimer::singleShot(0, &warningContext_,
                       [frontend, text] { frontend->MessageDialog(text, tDialogKind::Warning, mbOK); });
}

void tHistory::FlushHistoryStep(int budgetMs)
{
    try {
        tHistoryStatus stopped = tHistoryStatus::Ok;
        WriteQueued(qint64(budgetMs) * 1000000, &stopped);
        // A file in use is simply tried again on a later tick.
        if (stopped == tHistoryStatus::Failed || stopped == tHistoryStatus::Missing) CountFailure();
    } catch (...) {
        log_.ErrorLog(kErrorWriting);
    }
}

int tHistory::FlushNow()
{
    tHistoryStatus stopped = tHistoryStatus::Ok;
    const int written = WriteQueued(std::numeric_limits<qint64>::max(), &stopped);
    if (stopped == tHistoryStatus::Failed || stopped == tHistoryStatus::Missing) CountFailure();
    return written;
}

int tHistory::FlushAtExit(int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    int written = 0;
    while (!writingOff_) {
        tHistoryStatus stopped = tHistoryStatus::Ok;
        written += WriteQueued(std::numeric_limits<qint64>::max(), &stopped);
        // Only a file that another program holds for a moment is waited for.
        if (stopped != tHistoryStatus::InUse || timer.elapsed() >= waitMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (QueueLength() != 0) log_.ErrorLog(kErrorWriting);
    ClearHistoryQueue();
    return written;
}

void tHistory::ClearHistoryQueue()
{
    std::lock_guard lock(queueMutex_);
    queue_.clear();
    queuedBytes_ = 0;
}

size_t tHistory::QueueLength() const
{
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

// --- reading -------------------------------------------------------------------------

int32_t tHistory::SenderOf(int32_t number, const history::tRecordRef& ref) const
{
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
    tHistoryFile file;
    result.status = file.Open(path, tHistoryFile::tAccess::Read);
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
        if (file.Open(path, tHistoryFile::tAccess::Exclusive) == tHistoryStatus::Ok &&
            file.Size() < history::kMinFileWithRecord)
            file.Unlink();
        return result;
    }

    std::vector<history::tRecordRef> refs;
    if (mode == tHistoryMode::MessageWindow || mode == tHistoryMode::Last20) {
        const int wanted = mode == tHistoryMode::Last20 ? history::kSlots : std::clamp(lastRecords, 0, history::kSlots);
        if (wanted == 0) return result;
        const auto newest = history::NewestRecords(file, size, multi);
        if (!newest) {
            log_.ErrorLog(kErrorLocating);
            result.status = tHistoryStatus::Failed;
            return result;
        }
        const size_t count = std::min(newest->size(), size_t(wanted));
        refs.assign(newest->end() - qsizetype(count), newest->end());
    } else {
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
    if (QFileInfo(path).isSymLink()) {
        // Not a history file but a link planted under its name: remove the
        // link itself, never what it points to.
        return QFile::remove(path) ? tHistoryStatus::Ok : tHistoryStatus::Failed;
    }
    tHistoryFile file;
    const tHistoryStatus status = file.Open(path, tHistoryFile::tAccess::Exclusive);
    if (status != tHistoryStatus::Ok) return status;
    return file.Unlink() ? tHistoryStatus::Ok : tHistoryStatus::Failed;
}

void tHistory::DeleteContactFiles(int32_t number)
{
    {
        // Records still queued for the contact would bring its file back.
        std::lock_guard lock(queueMutex_);
        std::erase_if(queue_, [&](const tHistoryList& entry) {
            const bool drop = FileNumber(entry) == number;
            if (drop) queuedBytes_ -= entry.text.size();
            return drop;
        });
    }
    DeleteStoredContactFiles(folders_, ownUid_, number);
}

}  // namespace kestrava
