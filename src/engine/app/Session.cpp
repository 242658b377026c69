/*
 * Builds one user's session from its configuration and runs its network side on the main thread.
 * The constructor fills every missing configuration value from the host and places the clock,
 * error log, wire key and addresses in a shared structure that worker threads read. Listener
 * threads never touch the session directly: their hooks post blocking calls so that dispatch,
 * refreshes and group lists run on the main thread. Start then brings up the listener, the timers
 * and a first scan, in that order. The destructor takes all of this down in reverse before the
 * shared structure can outlive the session.
 */
#include "app/Session.h"

#include "app/Machine.h"
#include "base/Cp1251.h"
#include "net/ClientThread.h"
#include "net/Listener.h"
#include "net/NetworkLink.h"
#include "net/WindowConnection.h"
#include "net/WireLine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>

namespace kestrava {

// The initialisers read config_ after it has been moved in, which works only because config_ is
// declared before clock_, frontend_, idle_ and random_; reordering the members would make them
// read a moved-from object.
tSession::tSession(tSessionConfig config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      clock_(config_.clock ? config_.clock : std::make_shared<tSystemClock>()),
      frontend_(config_.frontend ? config_.frontend : &defaultFrontend_),
      idle_(config_.idleSource ? config_.idleSource : &noIdle_),
      random_(config_.seed ? *config_.seed : tRandom::FreshSeed()),
      shared_(std::make_shared<tNetShared>())
{
    ownAddress_ = config_.ownAddress.isEmpty() ? DetectOwnAddress() : config_.ownAddress;
    computerName_ = config_.computerName.isEmpty() ? ComputerName() : config_.computerName;
    lanGroupName_ = config_.lanGroupName.isEmpty() ? LanGroupName() : config_.lanGroupName;

    // The log exists before the shared structure is filled, because shared_->errorLog below and
    // the listener hooks take it from here.
    errorLog_ = std::make_shared<tErrorLog>(*clock_, config_.folders.UserFile(config_.uid, tUserFileKind::ErrorLog),
                                            config_.folders.UserFile(config_.uid, tUserFileKind::TraceLog));
    // The developer's workstation traces and shows every error.
    const bool developer = ownAddress_ == "192.168.0.2";
    // An explicit traceEnabled in the configuration wins; only when it is absent does the
    // workstation test decide.
    errorLog_->SetTraceEnabled(config_.traceEnabled.value_or(developer));
    errorLog_->SetDeveloperWorkstation(developer);
    // The sink may be called from any thread, so the text is copied into a queued call that runs
    // on the main thread later; the destructor clears the sink so no call can arrive after the
    // session is gone.
    errorLog_->SetServiceSink([this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { frontend_->PostServiceMessage(text, true); }, Qt::QueuedConnection);
    });

    shared_->clock = clock_;
    shared_->errorLog = errorLog_;
    shared_->wireKey = config_.wireKey.isEmpty() ? WireKey() : config_.wireKey;
    shared_->sourceAddress = ownAddress_;
    shared_->peerPort = config_.port;
    shared_->connectTimeoutMs = config_.connectTimeoutMs;
    shared_->reconnectTimeoutMs = config_.reconnectTimeoutMs;
    // Detached again in the destructor so the frontend is never reached through the shared
    // diagnostics after the session ends.
    shared_->Diagnostics.Attach(frontend_);

    probeKind_ = config_.probeKind ? *config_.probeKind : DetectProbeKind();

    catchIpTimer_.setInterval(25);
    connect(&catchIpTimer_, &QTimer::timeout, this, &tSession::CatchIP_TimerTimer);
    // The scan timer gets its interval only in StartTimers; until then it is connected but idle.
    connect(&timerScanNet_, &QTimer::timeout, this, &tSession::TimerScanNetTimer);
}

// Scans are told to stop before they are joined, and the listener is stopped before connections
// go, so no new hand-over can start while the session is being taken apart.
tSession::~tSession()
{
    catchIpTimer_.stop();
    timerScanNet_.stop();
    scanStop_ = true;
    JoinScanThreads();
    StopListener();
    // Each window connection leaves the shared registry before the map destroys it, so the
    // registry never holds a freed pointer.
    for (auto& [uid, connection] : windowConnections_) shared_->OpenConnections.Remove(connection.get());
    windowConnections_.clear();
    // Connection threads end on their own within their time-outs; nothing of
    // this session may be reached by them afterwards.
    shared_->ConnectionThreads.WaitIdle(60000);
    shared_->Diagnostics.Attach(nullptr);
    errorLog_->SetServiceSink(nullptr);
}

// Calling this again while the listener is active is a no-op; otherwise any previous listener
// object is replaced.
bool tSession::StartListener(QString* error)
{
    if (listener_ && listener_->IsActive()) return true;
    tListener::tHooks hooks;
    // The hook runs on a listener thread and blocks until the main thread has run the lambda,
    // which is why the lambda can capture the local result by reference. A hook called from the
    // main thread itself would deadlock.
    hooks.handOver = [this](const QByteArray& payload, const QByteArray& address) {
        bool dispatched = false;
        QMetaObject::invokeMethod(
            this, [&] { dispatched = HandOver(payload, address); }, Qt::BlockingQueuedConnection);
        return dispatched;
    };
    hooks.groupList = [this] {
        QByteArray line;
        QMetaObject::invokeMethod(
            this, [&] { line = GroupListLine(); }, Qt::BlockingQueuedConnection);
        return line;
    };
    hooks.diagnostics = &shared_->Diagnostics;
    hooks.errorLog = errorLog_.get();
    listener_ = std::make_unique<tListener>(std::move(hooks));
    // An empty listenAddress listens on every interface, and the port is the same one dialled on
    // peers.
    return listener_->Start(config_.listenAddress, config_.port, error);
}

void tSession::StopListener()
{
    if (listener_) listener_->Stop();
}

bool tSession::ListenerActive() const
{
    return listener_ && listener_->IsActive();
}

uint16_t tSession::ListenerPort() const
{
    // Zero when no listener was ever created.
    return listener_ ? listener_->Port() : 0;
}

void tSession::StartTimers()
{
    // ReScan is in minutes: the default 3 gives 180000 ms. Zero or a negative value leaves
    // periodic rescanning off.
    if (settings_.ReScan > 0) {
        timerScanNet_.setInterval(settings_.ReScan * 60000);
        timerScanNet_.start();
    }
    startTime_ = clock_->Now();
    halfOpenCheckPending_ = true;
    catchIpTimer_.start();
}

void tSession::ReadSettings()
{
    // Settings come first because the language file name and the general group name depend on
    // them.
    ReadUserSettings(config_.folders.UserFile(config_.uid, tUserFileKind::Settings), ownAddress_, settings_);
    language_ = ApplyLanguage(config_.folders.LanguagesFolder(), settings_);
    GeneralGroupName = ToCp1251(language_.GeneralGroup());
    frontend_->SetDialogTexts(language_.DialogTexts());
    buttons_ = ReadButtonSettings(config_.folders.UserFile(config_.uid, tUserFileKind::Buttons));
}

void tSession::SaveSettings()
{
    if (config_.writeSettings)
        WriteUserSettings(config_.folders.UserFile(config_.uid, tUserFileKind::Settings), settings_);
}

// A listener failure returns before the timers start and before closing_ is cleared. On success
// the thread counters are reset and the first scan runs at once instead of after ReScan minutes.
bool tSession::Start(QString* error)
{
    if (settings_.StartLocked) locked_ = true;
    if (!StartListener(error)) return false;
    StartTimers();
    closing_ = false;
    shared_->ConnectionThreads.Reset();
    TimerScanNetTimer();
    return true;
}

bool tSession::OpenWindowConnection(int32_t uid)
{
    const int index = contacts_.FindContactByUid(uid);
    // Unknown contacts and a departing session get no connection.
    if (index < 0 || closing_) return false;
    // Any earlier connection for the uid is dropped first, so each uid holds at most one.
    CloseWindowConnection(uid);
    auto connection = std::make_unique<tWindowConnection>(contacts_.ContactTable[size_t(index)].IP, config_.port);
    // On a failed connect the unique_ptr destroys the connection unregistered.
    if (!connection->Connect(ownAddress_, config_.connectTimeoutMs)) return false;
    shared_->OpenConnections.Add(connection->Address(), connection.get());
    windowConnections_[uid] = std::move(connection);
    return true;
}

void tSession::CloseWindowConnection(int32_t uid)
{
    const auto it = windowConnections_.find(uid);
    if (it == windowConnections_.end()) return;
    shared_->OpenConnections.Remove(it->second.get());
    windowConnections_.erase(it);
}

tWindowConnection* tSession::WindowConnection(int32_t uid) const
{
    const auto it = windowConnections_.find(uid);
    return it == windowConnections_.end() ? nullptr : it->second.get();
}

bool tSession::AddressAllowed(const QByteArray& address) const
{
    // An empty list admits everyone. Otherwise the address must equal one CRLF-separated line
    // exactly; spaces inside a line make it match nothing.
    if (settings_.AllowedIPs.isEmpty()) return true;
    const QString text = FromCp1251(address);
    for (const QString& line : settings_.AllowedIPs.split(QStringLiteral("\r\n")))
        if (line == text) return true;
    return false;
}

void tSession::CriticalParser(const QByteArray& payload, const QByteArray& address)
{
    // Lines from addresses not on the list are dropped without a log entry.
    if (AddressAllowed(address)) DispatchNetMessage(payload, address);
}

bool tSession::HandOver(const QByteArray& payload, const QByteArray& address)
{
    // An exception from parsing logs error 17 and returns false; refresh flags set before the
    // throw stay pending for the next hand-over.
    try {
        CriticalParser(payload, address);
    } catch (...) {
        errorLog_->ErrorLog(17);
        return false;
    }
    if (ListNeedsUpdate) {
        try {
            // The flags are cleared before the frontend call, so a throwing rebuild is not
            // repeated on every later hand-over.
            ListNeedsUpdate = false;
            if (ListRepaintOnly) {
                ListRepaintOnly = false;
                frontend_->RepaintContactList();
            } else {
                frontend_->RebuildContactList();
            }
        } catch (...) {
            errorLog_->ErrorLog(18);
            return false;
        }
    }
    if (WindowToRefresh != 0) {
        try {
            // A window is refreshed only if its contact still exists. If the refresh throws,
            // WindowToRefresh stays set and is retried next time, while this hand-over still
            // reports success.
            if (contacts_.FindContactByUid(WindowToRefresh) >= 0) frontend_->RefreshMessageWindow(WindowToRefresh);
            WindowToRefresh = 0;
        } catch (...) {
            errorLog_->ErrorLog(20);
        }
    }
    return true;
}

QByteArray tSession::GroupListLine() const
{
    QByteArray line;
    // Each name is followed by a colon: groups A and B give "A:B:", and an empty table gives an
    // empty line.
    for (const tGroup& group : contacts_.GroupTable) line += group.GroupName + ':';
    return line;
}

void tSession::Diagnostics(const QString& line)
{
    shared_->Diagnostics.Log(line);
}

QStringList tSession::DiagnosticsReport() const
{
    // The report starts with an empty line, then one line per awaited answer, then the counters.
    QStringList lines{QString()};
    for (const WaitAnswer& record : shared_->AwaitedAnswers.Snapshot())
        lines << FromCp1251(record.address) + u' ' + FromCp1251(record.line);
    lines << QStringLiteral("Создано: ") + QString::number(shared_->ConnectionThreads.Created());
    lines << QStringLiteral("Разрушено: ") + QString::number(shared_->ConnectionThreads.DestroyedCount());
    lines << QStringLiteral("Messages: ") + QString::number(shared_->MessageQueue.Count());
    lines << QStringLiteral("Created & DestroyedPings: ") + QString::number(scanThreadsTotal_) + QStringLiteral(" & ") +
                 QString::number(scanThreadsFinishedTotal_);
    lines << QStringLiteral("Welcome count : ") + QString::number(shared_->HandshakeQueue.Count());
    return lines;
}

// done is tested before any waiting, so a true condition returns at once, as does a zero or
// negative time. Each round runs a nested event loop for up to 10 ms so queued calls, including
// listener hand-overs, keep being served; the limit is only checked between rounds.
void tSession::WaitWithEvents(int milliseconds, const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace kestrava
