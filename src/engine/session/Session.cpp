/*
 * Builds one logged-in user's session. The constructor sets up the clock, frontend, idle source
 * and random defaults and the error log, then each subsystem in dependency order, hands the
 * service post and the history to those that take them, and adds the session's own login and
 * departure steps. Start runs the login with received lines held back, and AnnounceDeparture runs
 * the departure. The listener reaches the dispatcher and the contacts through CallAndWait. The
 * destructor stops the supervisor's timer, the scanner and the listener before any member is
 * destroyed.
 */
#include "session/Session.h"

#include "app/CallAndWait.h"
#include "app/DataFiles.h"
#include "app/Machine.h"
#include "base/Cp1251.h"
#include "messaging/HistoryDuties.h"
#include "net/Listener.h"
#include "net/NetworkLink.h"
#include "net/WireLine.h"

#include <QCoreApplication>
#include <QStringList>

namespace kestrava {

// The initializers read config_, never the moved-from config, which works because config_ is
// declared before clock_, frontend_, idle_ and random_. A missing clock, frontend or idle source
// falls back to the system clock or to the session's own defaultFrontend_ and noIdle_; no seed
// means a fresh one.
tSession::tSession(tSessionConfig config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      clock_(config_.clock ? config_.clock : std::make_shared<tSystemClock>()),
      frontend_(config_.frontend ? config_.frontend : &defaultFrontend_),
      idle_(config_.idleSource ? config_.idleSource : &noIdle_),
      random_(config_.seed ? *config_.seed : tRandom::FreshSeed())
{
    // Must come first: the developer check below and the outbox, scanner, presence and file
    // transfer configs all copy ownAddress_.
    ownAddress_ = config_.ownAddress.isEmpty() ? DetectOwnAddress() : config_.ownAddress;

    errorLog_ = std::make_shared<tErrorLog>(*clock_, config_.folders.UserFile(config_.uid, tUserFileKind::ErrorLog),
                                            config_.folders.UserFile(config_.uid, tUserFileKind::TraceLog));
    // The developer's workstation traces and shows every error.
    const bool developer = ownAddress_ == "192.168.0.2";
    // An explicit traceEnabled in the config wins over the address-based default.
    errorLog_->SetTraceEnabled(config_.traceEnabled.value_or(developer));
    errorLog_->SetDeveloperWorkstation(developer);
    // The sink queues the post on the session's thread instead of calling service_ at once, so an
    // error logged from another thread, or before service_ is built further down, does not touch
    // it directly. The destructor clears the sink.
    errorLog_->SetServiceSink([this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { service_->PostServiceMessage(text, true); }, Qt::QueuedConnection);
    });

    // The contacts come first: every later subsystem takes them, and, like most of them, they get
    // login_ and departure_ to add their own steps.
    contacts_ = std::make_unique<tContacts>(config_.folders, config_.uid, settings_, *clock_, *frontend_, *errorLog_,
                                            login_, departure_);
    // An empty wire key in the config takes the installation's WireKey; the file transfers below
    // pick theirs the same way, so both agree.
    outbox_ = std::make_unique<tOutbox>(
        tOutbox::tConfig{.ownUid = config_.uid,
                         .ownAddress = ownAddress_,
                         .port = config_.port,
                         .connectTimeoutMs = config_.connectTimeoutMs,
                         .reconnectTimeoutMs = config_.reconnectTimeoutMs,
                         .wireKey = config_.wireKey.isEmpty() ? WireKey() : config_.wireKey},
        clock_, errorLog_, random_, settings_, *contacts_, run_, *frontend_, login_, departure_);
    dispatcher_ =
        std::make_unique<tDispatcher>(config_.uid, *contacts_, *outbox_, settings_, *frontend_, *clock_, *errorLog_);
    // With no probe kind in the config, DetectProbeKind chooses one.
    scanner_ = std::make_unique<tScanner>(
        tScanner::tConfig{.ownAddress = ownAddress_,
                          .port = config_.port,
                          .probeKind = config_.probeKind ? *config_.probeKind : DetectProbeKind(),
                          .scanRate = config_.scanRate},
        settings_, *contacts_, *outbox_, *clock_, *errorLog_, run_, login_, departure_);
    supervisor_ = std::make_unique<tSupervisor>(settings_, *contacts_, *outbox_, *scanner_, *frontend_, *clock_,
                                                *errorLog_, run_, config_.interfaceTable, login_, departure_);
    // Empty computer and LAN group names take the workstation's own.
    presence_ = std::make_unique<tPresence>(
        tOwnProfile{.uid = config_.uid,
                    .address = ownAddress_,
                    .userName = config_.userName,
                    .groupName = config_.groupName,
                    .isMale = config_.isMale,
                    .computerName = config_.computerName.isEmpty() ? ComputerName() : config_.computerName,
                    .lanGroupName = config_.lanGroupName.isEmpty() ? LanGroupName() : config_.lanGroupName},
        settings_, *contacts_, *outbox_, *dispatcher_, *supervisor_, *frontend_, *idle_, *clock_, *errorLog_, login_,
        departure_);
    messageWindows_ = std::make_unique<tMessageWindows>(
        tMessageWindows::tOwn{.uid = config_.uid, .userName = config_.userName}, config_.folders, settings_, language_,
        *contacts_, *outbox_, *dispatcher_, *presence_, *frontend_, *clock_, random_, departure_);

    // An empty history key falls back to PlainHistoryKey, which anyone can derive from the UID.
    history_ = std::make_unique<tHistory>(
        config_.folders, config_.uid, config_.historyKey.isEmpty() ? PlainHistoryKey(config_.uid) : config_.historyKey,
        *clock_, *errorLog_, *frontend_);
    AttachHistory(*history_, *contacts_, departure_);
    messageWindows_->SetHistory(history_.get());
    // A contact the list lost has no window left, nor a connection for one.
    connect(&contacts_->File(), &tContactsFile::vanished, this,
            [this](int32_t uid) { messageWindows_->CloseMessageWindow(uid); });
    contactSettings_ = std::make_unique<tContactSettingsFile>(
        config_.folders.UserFile(config_.uid, tUserFileKind::ContactSettings), *contacts_, login_);
    files_ = std::make_unique<tFileTransfers>(
        tFileTransfers::tConfig{.ownUid = config_.uid,
                                .ownAddress = ownAddress_,
                                .port = config_.port,
                                .wireKey = config_.wireKey.isEmpty() ? WireKey() : config_.wireKey,
                                .connectTimeoutMs = config_.connectTimeoutMs,
                                .stallTimeoutMs = config_.fileStallTimeoutMs,
                                .partSize = config_.filePartSize},
        config_.folders, settings_, *contacts_, *outbox_, *dispatcher_, *supervisor_, *frontend_, *clock_, *errorLog_,
        login_, departure_);
    profiles_ = std::make_unique<tProfiles>(config_.uid, config_.folders, settings_, *contacts_, *outbox_, *dispatcher_,
                                            *files_, *messageWindows_, *errorLog_);

    // Built after the history and the presence, since it takes the history and the presence's
    // computer name.
    service_ = std::make_unique<tServiceMessages>(settings_, *history_, *frontend_, *clock_, presence_->ComputerName(),
                                                  *dispatcher_);
    // One post callback, shared by the presence, the supervisor and the file transfers; it goes
    // through this, so it reaches whatever service_ holds when it is called.
    const tServicePost post = [this](const QString& text, bool show) { service_->PostServiceMessage(text, show); };
    presence_->SetServicePost(post);
    supervisor_->SetServicePost(post);
    files_->SetServicePost(post);
    messageWindows_->SetService(service_.get());
    messageWindows_->SetHistory(history_.get());
    // Built last but one, because it takes references to nearly every other subsystem.
    receipt_ = std::make_unique<tReceipt>(tReceipt::tServices{.settings = settings_,
                                                              .contacts = *contacts_,
                                                              .outbox = *outbox_,
                                                              .dispatcher = *dispatcher_,
                                                              .presence = *presence_,
                                                              .windows = *messageWindows_,
                                                              .history = *history_,
                                                              .contactSettings = *contactSettings_,
                                                              .service = *service_,
                                                              .frontend = *frontend_,
                                                              .clock = *clock_});

    // The session's own steps, after those of the subsystems in each stage.
    login_.Add(tLoginStage::StartListener, [this](QString* error) { return StartListener(error); });
    // StopTimers sets run_.closing; this step clears it again, so a new login after a departure
    // does not begin closing.
    login_.Add(tLoginStage::ClearClosing, [this] { run_.closing = false; });
    // processEvents lets events already queued, such as queued service posts, run before the
    // settings are saved and closing is set.
    departure_.Add(tDepartureStage::StopTimers, [this](const tDepartureContext&) {
        QCoreApplication::processEvents();
        SaveSettings();
        run_.closing = true;
    });
    departure_.Add(tDepartureStage::StopListener, [this](const tDepartureContext&) { StopListener(); });
}

tSession::~tSession()
{
    // Nothing may reach a subsystem once it is gone: the ticks and the
    // probers stop first, and the listener's threads, which hand lines to
    // the dispatcher, end before anything is destroyed.
    supervisor_->CatchIP_Timer().stop();
    scanner_->Stop();
    StopListener();
    // After this, errors logged during the members' destruction no longer queue calls to service_.
    errorLog_->SetServiceSink(nullptr);
}

// An active listener is kept as it is; otherwise a new one replaces any stopped one, and the old
// one is destroyed.
bool tSession::StartListener(QString* error)
{
    if (listener_ && listener_->IsActive()) return true;
    tListener::tHooks hooks;
    // taken starts at the number of payloads, so while holdLines_ is set every payload is reported
    // as taken.
    hooks.handOver = [this](std::span<const QByteArray> payloads, const QByteArray& address) {
        // A dialog of the login runs an event loop of its own: lines handed
        // over meanwhile are dropped unanswered, and their peers send them again.
        size_t taken = payloads.size();
        // holdLines_ is read inside the call on the dispatcher, the same call that hands the lines
        // over.
        CallAndWait(dispatcher_.get(), [&] {
            if (!holdLines_) taken = dispatcher_->HandOver(payloads, address);
        });
        return taken;
    };
    hooks.groupList = [this] {
        QByteArray line;
        CallAndWait(contacts_.get(), [&] { line = contacts_->GroupListLine(); });
        return line;
    };
    // Unlike the other two hooks, this runs on the listener's own thread, straight into the file
    // transfers.
    hooks.fileLine = [this](const QByteArray& rest, tLineReader& reader, int fd, const QByteArray& peer) {
        return files_->ReceiveFileData(rest, reader, fd, peer);
    };
    // The listener counts into the outbox's shared diagnostics, which DiagnosticsReport shows.
    hooks.diagnostics = &outbox_->Shared().Diagnostics;
    hooks.errorLog = errorLog_.get();
    listener_ = std::make_unique<tListener>(std::move(hooks));
    // An empty listen address means every interface.
    return listener_->Start(config_.listenAddress, config_.port, error);
}

void tSession::StopListener()
{
    // Without a listener there is nothing to stop; the listener object itself is kept, so
    // ListenerPort still answers.
    if (listener_) listener_->Stop();
}

bool tSession::ListenerActive() const
{
    return listener_ && listener_->IsActive();
}

// 0 when no listener was ever made.
uint16_t tSession::ListenerPort() const
{
    return listener_ ? listener_->Port() : 0;
}

// The settings must be read before ApplyLanguage, which takes them; the language must be applied
// before the general group name, the history warnings and the dialog texts are taken from it.
void tSession::ReadSettings()
{
    // Links and FIFOs under the names of the user's files are read as
    // missing or unreadable; the error log says which were met.
    ReportIrregularDataFiles(config_.folders, config_.uid, *errorLog_);
    ReadUserSettings(config_.folders.UserFile(config_.uid, tUserFileKind::Settings), ownAddress_, settings_);
    language_ = ApplyLanguage(config_.folders.LanguagesFolder(), settings_);
    contacts_->GeneralGroupName = ToCp1251(language_.GeneralGroup());
    history_->SetWarningTexts(language_);
    frontend_->SetDialogTexts(language_.DialogTexts());
    buttons_ = ReadButtonSettings(config_.folders.UserFile(config_.uid, tUserFileKind::Buttons));
}

// A tool that set writeSettings false leaves the settings file as it was.
void tSession::SaveSettings()
{
    if (config_.writeSettings)
        WriteUserSettings(config_.folders.UserFile(config_.uid, tUserFileKind::Settings), settings_);
}

// Lines are held from before the login begins; the result is true exactly when the login ran
// through, and only then does holdLines_ become false.
bool tSession::Start(QString* error)
{
    holdLines_ = true;
    holdLines_ = !login_.Run(error);
    return !holdLines_;
}

// The context tells the departure steps whether the close is forced (ForceCloseDown) and whether
// the network link is up, and their marks go to the trace log.
void tSession::AnnounceDeparture()
{
    tDepartureContext context;
    context.forced = settings_.ForceCloseDown;
    context.linkUp = supervisor_->NetworkLinkUp();
    context.mark = [this](const QString& text) { errorLog_->TraceLog(text); };
    departure_.Run(context);
}

void tSession::SendWelcome(const QByteArray& address)
{
    outbox_->SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {}, address);
}

// SendWelcome greets each contact the other file lacks.
tContactsFile::tReloadResult tSession::SwitchShowGroups()
{
    return contacts_->File().SwitchShowGroups([this](const QByteArray& address) { SendWelcome(address); });
}

// The first line is empty; then one line per awaited answer, address and line decoded from
// Windows-1251; then the counts of connection threads created and destroyed, queued messages, scan
// threads started and finished, and queued handshakes.
QStringList tSession::DiagnosticsReport() const
{
    const tNetShared& shared = outbox_->Shared();
    QStringList lines{QString()};
    for (const WaitAnswer& record : shared.AwaitedAnswers.Snapshot())
        lines << FromCp1251(record.address) + u' ' + FromCp1251(record.line);
    lines << QStringLiteral("Создано: ") + QString::number(shared.ConnectionThreads.Created());
    lines << QStringLiteral("Разрушено: ") + QString::number(shared.ConnectionThreads.DestroyedCount());
    lines << QStringLiteral("Messages: ") + QString::number(shared.MessageQueue.Count());
    lines << QStringLiteral("Created & DestroyedPings: ") + QString::number(scanner_->ScanThreadsStarted()) +
                 QStringLiteral(" & ") + QString::number(scanner_->ScanThreadsFinished());
    lines << QStringLiteral("Welcome count : ") + QString::number(shared.HandshakeQueue.Count());
    return lines;
}

// For example, UID 42 gives "kestrava42".
QByteArray PlainHistoryKey(int32_t uid)
{
    return "kestrava" + QByteArray::number(uid);
}

}  // namespace kestrava
