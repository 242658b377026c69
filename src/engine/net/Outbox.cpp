/*
 * Builds the outbox's state shared with connection threads, hooks the outbox into the login and
 * departure sequences, and keeps the connections message windows hold open. The constructor copies
 * the config into tNetShared and registers stage callbacks. The destructor unregisters window
 * connections, waits up to a minute for connection threads, then detaches diagnostics. A window
 * connection is owned by windowConnections_ and is registered in OpenConnections once it connects,
 * so both must be removed together.
 */
#include "net/Outbox.h"

#include "app/DepartureSequence.h"
#include "app/ErrorLog.h"
#include "app/EventWait.h"
#include "app/LoginSequence.h"
#include "app/RunState.h"
#include "contacts/ContactTable.h"
#include "net/WindowConnection.h"

namespace kestrava {

tOutbox::tOutbox(const tConfig& config, std::shared_ptr<const tClock> clock, std::shared_ptr<tErrorLog> errorLog,
                 tRandom& random, const tSettings& settings, const tContactTable& contacts, const tRunState& run,
                 tFrontend& frontend, tLoginSequence& login, tDepartureSequence& departure)
    : config_(config),
      clock_(std::move(clock)),
      shared_(std::make_shared<tNetShared>()),
      random_(random),
      settings_(settings),
      contacts_(contacts),
      run_(run)
{
    shared_->clock = clock_;
    shared_->errorLog = std::move(errorLog);
    shared_->wireKey = config_.wireKey;
    shared_->sourceAddress = config_.ownAddress;
    shared_->peerPort = config_.port;
    shared_->connectTimeoutMs = config_.connectTimeoutMs;
    shared_->reconnectTimeoutMs = config_.reconnectTimeoutMs;
    shared_->Diagnostics.Attach(&frontend);

    // These lambdas capture this, so the sequences must not run them after the outbox is
    // destroyed.
    login.Add(tLoginStage::ClearClosing, [this] { shared_->ConnectionThreads.Reset(); });
    departure.Add(tDepartureStage::DrainStatusQueue, [this](const tDepartureContext& context) {
        // With the link down, the drain is skipped and its mark is not set.
        if (!context.linkUp) return;
        DrainStatusQueue();
        context.mark(QStringLiteral("3"));
    });
    departure.Add(tDepartureStage::WaitForConnections,
                  [this](const tDepartureContext& context) { WaitForConnectionThreads(context.mark); });
    departure.Add(tDepartureStage::ClearQueues,
                  [this](const tDepartureContext& context) { ClearQueues(context.mark); });
}

tOutbox::~tOutbox()
{
    // Each connection leaves OpenConnections before it is destroyed, so the shared table never
    // keeps a pointer to a freed connection.
    for (auto& [uid, connection] : windowConnections_) shared_->OpenConnections.Remove(connection.get());
    windowConnections_.clear();
    // Connection threads end on their own within their time-outs; nothing of
    // this session may be reached by them afterwards.
    shared_->ConnectionThreads.WaitIdle(60000);
    shared_->Diagnostics.Attach(nullptr);
}

bool tOutbox::OpenWindowConnection(int32_t uid, std::function<void(bool connected)> done)
{
    const int index = contacts_.FindContactByUid(uid);
    if (index < 0 || run_.closing) return false;
    // Any earlier connection for this UID is dropped first, so each UID has at most one.
    CloseWindowConnection(uid);
    auto owned = std::make_unique<tWindowConnection>(contacts_.ContactTable[size_t(index)].IP, config_.port);
    tWindowConnection* connection = owned.get();
    windowConnections_[uid] = std::move(owned);
    // The callback holds the raw pointer. It registers the connection in OpenConnections only on
    // success, so a failed attempt stays only in windowConnections_.
    connection->Open(config_.ownAddress, config_.connectTimeoutMs, [this, connection, done](bool connected) {
        if (connected) shared_->OpenConnections.Add(connection->Address(), connection);
        if (done) done(connected);
    });
    return true;
}

void tOutbox::CloseWindowConnection(int32_t uid)
{
    const auto it = windowConnections_.find(uid);
    if (it == windowConnections_.end()) return;
    shared_->OpenConnections.Remove(it->second.get());
    windowConnections_.erase(it);
}

tWindowConnection* tOutbox::WindowConnection(int32_t uid) const
{
    const auto it = windowConnections_.find(uid);
    return it == windowConnections_.end() ? nullptr : it->second.get();
}

void tOutbox::DrainStatusQueue()
{
    // The supervision timer keeps pumping while events run. What still
    // waits after two seconds goes all at once: closing must not take
    // longer for every contact that no longer answers.
    WaitWithEvents(2000, [this] { return shared_->StatusQueue.IsEmpty(); });
    shared_->StatusQueue.Clear();
}

void tOutbox::WaitForConnectionThreads(const std::function<void(const QString&)>& mark)
{
    WaitWithEvents(7000, [this] { return shared_->ConnectionThreads.Running() == 0; });
    // Threads still running after seven seconds are noted by a mark, then forgotten by Reset.
    if (shared_->ConnectionThreads.Running() != 0) mark(QStringLiteral("7/2"));
    shared_->ConnectionThreads.Reset();
}

void tOutbox::ClearQueues(const std::function<void(const QString&)>& mark)
{
    const std::pair<tQueue*, const char*> queues[] = {{&shared_->MessageQueue, "9/1"},
                                                      {&shared_->StatusQueue, "9/2"},
                                                      {&shared_->FileQueue, "9/3"},
                                                      {&shared_->HandshakeQueue, "9/4"}};
    // Each queue is cleared on its own: a throw marks that queue's code, and the remaining queues
    // are still cleared.
    for (const auto& [queue, failure] : queues) {
        try {
            queue->Clear();
        } catch (...) {
            mark(QString::fromLatin1(failure));
        }
    }
}

}  // namespace kestrava
