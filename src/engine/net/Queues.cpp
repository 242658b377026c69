/*
 * Containers that the session and its worker threads share, each guarded by its own mutex that
 * each of its calls takes. Outgoing lines wait in queues with two lanes; a record leaves when its
 * retry interval has passed, measured in seconds of the year with the turn of the year folded in,
 * and its address is not busy. Lines that were written are recorded as awaiting an answer; text
 * messages among them come back through TakeUnanswered for resending. The connection thread counts
 * give the pump its gate and the busy addresses, and tPumpWake lets one finishing thread ask the
 * main thread to pump again.
 */
#include "net/Queues.h"

#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "base/Fields.h"

#include <algorithm>
#include <chrono>

namespace kestrava {

bool IsDue(const ConnectList& record, int32_t secondOfYear, int32_t previousYearSeconds)
{
    // The difference is taken in 64 bits. For example, queued at 31535990 with a previous year of
    // 31536000 seconds and now at 5, elapsed is -31535985 + 31536000 = 15, so the record is due
    // when its retryInterval is 15 or less.
    int64_t elapsed = int64_t(secondOfYear) - record.queuedAt;
    if (elapsed < 0) elapsed += previousYearSeconds;
    return elapsed >= record.retryInterval;
}

std::deque<ConnectList>& tQueue::LaneOf(const ConnectList& record)
{
    // Lane 0 is used only in an AnswersFirst queue and only for records with a nonzero messageId;
    // all other records go to lane 1.
    return lanes_[order_ == tOrder::AnswersFirst && record.messageId != 0 ? 0 : 1];
}

void tQueue::Append(ConnectList record)
{
    std::lock_guard lock(mutex_);
    LaneOf(record).push_back(std::move(record));
}

void tQueue::PushFront(ConnectList record)
{
    std::lock_guard lock(mutex_);
    // The record goes to the front of its own lane, so in an AnswersFirst queue a request pushed
    // to the front still follows every answer.
    LaneOf(record).push_front(std::move(record));
}

std::optional<ConnectList> tQueue::TakeFirstDue(int32_t secondOfYear, int32_t previousYearSeconds,
                                                const std::vector<QByteArray>& busy)
{
    std::lock_guard lock(mutex_);
    // Lane 0 is searched first. Records that are not yet due, or whose address is busy, keep their
    // place while later records overtake them. The function returns right after erase, so the
    // invalidated iterator is never used again.
    for (std::deque<ConnectList>& lane : lanes_) {
        for (auto it = lane.begin(); it != lane.end(); ++it) {
            if (!IsDue(*it, secondOfYear, previousYearSeconds)) continue;
            if (std::find(busy.begin(), busy.end(), it->address) != busy.end()) continue;
            ConnectList taken = std::move(*it);
            lane.erase(it);
            return taken;
        }
    }
    return std::nullopt;
}

// The due time and the busy addresses are both ignored; the command is matched as a substring of
// the line.
std::optional<ConnectList> tQueue::TakeFollowUp(const QByteArray& address)
{
    std::lock_guard lock(mutex_);
    for (std::deque<ConnectList>& lane : lanes_) {
        for (auto it = lane.begin(); it != lane.end(); ++it) {
            if (it->address != address) continue;
            if (!it->line.contains(":TextMessage:") && !it->line.contains(":MultiMessage:")) continue;
            ConnectList taken = std::move(*it);
            lane.erase(it);
            return taken;
        }
    }
    return std::nullopt;
}

int tQueue::RemoveAddress(const QByteArray& address)
{
    std::lock_guard lock(mutex_);
    size_t removed = 0;
    for (std::deque<ConnectList>& lane : lanes_)
        removed += std::erase_if(lane, [&](const ConnectList& r) { return r.address == address; });
    return int(removed);
}

int tQueue::Count() const
{
    std::lock_guard lock(mutex_);
    return int(lanes_[0].size() + lanes_[1].size());
}

void tQueue::Clear()
{
    std::lock_guard lock(mutex_);
    for (std::deque<ConnectList>& lane : lanes_) lane.clear();
}

std::vector<ConnectList> tQueue::Snapshot() const
{
    std::lock_guard lock(mutex_);
    std::vector<ConnectList> records(lanes_[0].begin(), lanes_[0].end());
    records.insert(records.end(), lanes_[1].begin(), lanes_[1].end());
    return records;
}

void tAwaitedAnswers::Append(WaitAnswer record)
{
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

// Only the first record with the id is removed, even when the command differs. False means either
// no record was found or the command did not match.
bool tAwaitedAnswers::Take(int32_t messageId, uint8_t command)
{
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(records_.begin(), records_.end(), [&](const WaitAnswer& r) { return r.messageId == messageId; });
    if (it == records_.end()) return false;
    const bool same = it->command == command;
    records_.erase(it);
    return same;
}

void tAwaitedAnswers::PurgeAllButText()
{
    std::lock_guard lock(mutex_);
    std::erase_if(records_, [](const WaitAnswer& r) { return r.command != uint8_t(tNetMessage::TextMessage); });
}

std::vector<WaitAnswer> tAwaitedAnswers::TakeUnanswered(int32_t secondOfYear, int32_t previousYearSeconds)
{
    std::vector<WaitAnswer> due;
    std::lock_guard lock(mutex_);
    // Only TextMessage records with a positive wait are candidates. IsDue gets a temporary record
    // with sentAt as the queue time. Each record is moved out and erased in the same predicate
    // call, so its moved-from state is never seen; the due records are collected under the lock
    // and returned.
    std::erase_if(records_, [&](WaitAnswer& r) {
        if (r.command != uint8_t(tNetMessage::TextMessage) || r.answerWait <= 0) return false;
        if (!IsDue({.queuedAt = r.sentAt, .retryInterval = r.answerWait}, secondOfYear, previousYearSeconds))
            return false;
        due.push_back(std::move(r));
        return true;
    });
    return due;
}

int tAwaitedAnswers::Count() const
{
    std::lock_guard lock(mutex_);
    return int(records_.size());
}

std::vector<WaitAnswer> tAwaitedAnswers::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.end()};
}

void tAwaitedAnswers::Clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

void tConnectionThreads::Started(const QByteArray& address)
{
    std::lock_guard lock(mutex_);
    ++created_;
    ++alive_;
    ++total_;
    // Two threads for one address push that address twice; each Destroyed removes one copy.
    if (!address.isEmpty()) busy_.push_back(address);
}

int64_t tConnectionThreads::TotalStarted() const
{
    std::lock_guard lock(mutex_);
    return total_;
}

void tConnectionThreads::Destroyed(const QByteArray& address)
{
    std::lock_guard lock(mutex_);
    ++destroyed_;
    // When the destroyed count catches up with the created count, both go back to zero. After a
    // Reset with 2 threads still running, the first Destroyed sees 1 >= 0 and zeroes both again,
    // so Running never goes below zero.
    if (destroyed_ >= created_) created_ = destroyed_ = 0;
    if (const auto it = std::find(busy_.begin(), busy_.end(), address); !address.isEmpty() && it != busy_.end())
        busy_.erase(it);
    // alive_ is never touched by Reset, so it counts the real threads that WaitIdle waits for.
    if (--alive_ == 0) idle_.notify_all();
}

int tConnectionThreads::Running() const
{
    std::lock_guard lock(mutex_);
    return created_ - destroyed_;
}

int tConnectionThreads::Created() const
{
    std::lock_guard lock(mutex_);
    return created_;
}

int tConnectionThreads::DestroyedCount() const
{
    std::lock_guard lock(mutex_);
    return destroyed_;
}

std::vector<QByteArray> tConnectionThreads::BusyAddresses() const
{
    std::lock_guard lock(mutex_);
    return busy_;
}

void tConnectionThreads::Reset()
{
    std::lock_guard lock(mutex_);
    created_ = destroyed_ = 0;
}

bool tConnectionThreads::WaitIdle(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups; on timeout the answer is whether alive_ reached zero.
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return alive_ == 0; });
}

void tPumpWake::Attach(std::function<void()> post)
{
    std::lock_guard lock(mutex_);
    post_ = std::move(post);
    pending_ = false;
}

void tPumpWake::Request()
{
    std::lock_guard lock(mutex_);
    // post_ runs with the mutex held, so it must not call Request or Attach again. Until Taken or
    // Attach clears pending_, further requests are dropped.
    if (!post_ || pending_) return;
    pending_ = true;
    post_();
}

void tPumpWake::Taken()
{
    std::lock_guard lock(mutex_);
    pending_ = false;
}

void tOpenConnections::Add(const QByteArray& address, tWindowConnection* connection)
{
    std::lock_guard lock(mutex_);
    list_.emplace_back(address, connection);
}

void tOpenConnections::Remove(tWindowConnection* connection)
{
    std::lock_guard lock(mutex_);
    std::erase_if(list_, [&](const auto& entry) { return entry.second == connection; });
}

tWindowConnection* tOpenConnections::Find(const QByteArray& address) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [entryAddress, connection] : list_)
        if (entryAddress == address) return connection;
    return nullptr;
}

int tOpenConnections::Count() const
{
    std::lock_guard lock(mutex_);
    return int(list_.size());
}

void tDiagnostics::Attach(tFrontend* frontend)
{
    std::lock_guard lock(mutex_);
    frontend_ = frontend;
}

bool tDiagnostics::Visible()
{
    std::lock_guard lock(mutex_);
    return frontend_ && frontend_->DiagnosticsVisible();
}

void tDiagnostics::Log(const QString& line)
{
    std::lock_guard lock(mutex_);
    // The visibility test and the call are made under the same lock as Attach, so a detach cannot
    // happen between them.
    if (frontend_ && frontend_->DiagnosticsVisible()) frontend_->DiagnosticsLog(line);
}

tQueue& tNetShared::Queue(tQueueId id)
{
    switch (id) {
        case tQueueId::Message:
            return MessageQueue;
        case tQueueId::Status:
            return StatusQueue;
        case tQueueId::Handshake:
            return HandshakeQueue;
        case tQueueId::File:
            break;
    }
    // File and any value outside the listed cases map to FileQueue.
    return FileQueue;
}

void AddWaitAnswer(tNetShared& shared, const QByteArray& line, const QByteArray& address, const char* tag,
                   int32_t answerWait)
{
    try {
        // The line is read as receiver, id, sender and command, the first four fields taken by
        // NextField.
        QByteArray rest = line;
        NextField(rest);  // receiver
        const QByteArray id = NextField(rest);
        NextField(rest);  // sender
        const auto command = NetMessageFromName(NextField(rest));
        if (command) {
            switch (*command) {
                case tNetMessage::Nothing:
                case tNetMessage::IamActive:
                case tNetMessage::Typing:
                case tNetMessage::Ok:
                case tNetMessage::MultiMessage:
                case tNetMessage::ChangeStatus:
                case tNetMessage::FilePart:
                case tNetMessage::GoodBye:
                // never answered: kept, they would wait for ever
                case tNetMessage::TextIsSpam:
                case tNetMessage::Anecdote:
                    return;
                default:
                    break;
            }
        }
        const auto messageId = ParseInt32(id);
        // Automatic answers carry id -1 and are never acknowledged.
        if (!messageId || *messageId == -1) return;
        // An unknown command name is still recorded, as kUnknownCommand. Only a TextMessage gets a
        // send time and a wait (the first wait is 60 seconds), so only such records can come back
        // from TakeUnanswered.
        const bool text = command == tNetMessage::TextMessage;
        shared.AwaitedAnswers.Append({address, *messageId, line, command ? uint8_t(*command) : kUnknownCommand,
                                      text && shared.clock ? shared.clock->SecondOfYear() : 0,
                                      text ? (answerWait > 0 ? answerWait : kFirstAnswerWait) : 0});
        shared.Diagnostics.Log(QStringLiteral("Adding ") + QLatin1String(tag) + QStringLiteral(" :  ") +
                               FromCp1251(line));
    } catch (...) {
        // A failure is logged with code 11 only when an error log is set.
        if (shared.errorLog) shared.errorLog->ErrorLog(11);
    }
}

bool MultiMessageExpired(const QByteArray& line, const QDateTime& now)
{
    const qsizetype at = line.indexOf(":MultiMessage:");
    // 14 is the length of ":MultiMessage:", so the base64 body starts just after that marker; a
    // line without the marker decodes an empty body.
    QByteArray body = DecodeBase64(at < 0 ? QByteArray() : line.mid(at + 14));
    const auto urgency = ParseInt32(NextField(body));
    // A missing urgency, an urgency of 0, or a date that does not parse counts as expired.
    if (!urgency || *urgency == 0) return true;
    const QDateTime written = ParseDateTimeText(FromCp1251(DecodeBase64(NextField(body))));
    if (!written.isValid()) return true;
    // Integer division truncates: a message written 59 minutes ago gives 0 hours and has not
    // expired at urgency 1. A date in the future gives negative values and does not expire.
    const qint64 hours = written.secsTo(now) / 3600;
    const qint64 days = written.secsTo(now) / 86400;
    switch (*urgency) {
        case 1:
            return hours >= 1;
        case 2:
            return hours >= 24;
        case 3:
            return days > 6;
        case 4:
            return days > 30;
        default:
            return false;
    }
}

}  // namespace kestrava
