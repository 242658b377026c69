#pragma once
#include "app/ErrorLog.h"
#include "app/Folders.h"
#include "app/Frontend.h"
#include "app/IdleSource.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/SettingsFile.h"
#include "base/Clock.h"
#include "base/Random.h"
#include "contacts/ContactTable.h"
#include "net/EchoProbe.h"
#include "net/NetworkLink.h"
#include "net/Queues.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace kestrava {

class tListener;
class tWindowConnection;

enum class tSendMode { Direct, Queued };
enum class tAutoAwayState { Active, AutoAway, AutoNotAvailable };

// Everything a session is given from outside.
struct tSessionConfig {
    tFolders folders;
    // The own address: source of outgoing connections and of the scan range.
    // Empty: found from the host (see OwnAddress).
    QByteArray ownAddress;
    QByteArray listenAddress;  // empty: every interface
    uint16_t port = 9754;      // listened on, and dialled on the peers
    std::shared_ptr<tClock> clock;
    std::optional<uint64_t> seed;
    tFrontend* frontend = nullptr;
    tIdleSource* idleSource = nullptr;

    // The logged-in user (until accounts provide it).
    int32_t uid = 0;
    QByteArray userName;   // Windows-1251
    QByteArray groupName;  // Windows-1251
    bool isMale = true;
    QByteArray computerName;  // empty: the workstation's
    QByteArray lanGroupName;  // empty: the workstation's

    int connectTimeoutMs = 5000;
    int reconnectTimeoutMs = 3000;
    // Tracing defaults to the developer's workstation address.
    std::optional<bool> traceEnabled;
    QByteArray wireKey;  // empty: the installation's WireKey
    // How the scan finds answering computers; empty: the best one allowed.
    std::optional<tProbeKind> probeKind;
    // The most echo requests the scan sends per second, all probers together.
    int scanRate = 5000;
    // Whether the departure writes the settings back (a tool that overrides
    // them for one run keeps the file as it was).
    bool writeSettings = true;
    // Where the link test reads the interface table; empty: this host's.
    std::function<std::optional<std::vector<tInterfaceRow>>()> interfaceTable;
};

// One logged-in user: settings, contact table, queues, listener, scan and
// timers. Lives on the main thread; worker threads reach it only through
// queued or blocking calls.
class tSession : public QObject {
    Q_OBJECT

public:
    explicit tSession(tSessionConfig config, QObject* parent = nullptr);
    ~tSession() override;

    // --- state shared with the rest of the engine ---------------------------
    tSettings& Settings() { return settings_; }
    tContactTable& Contacts() { return contacts_; }
    tNetShared& Shared() { return *shared_; }
    tFrontend& Frontend() { return *frontend_; }
    tErrorLog& Log() { return *errorLog_; }
    const tClock& Clock() const { return *clock_; }
    tRandom& Random() { return random_; }
    const tFolders& Folders() const { return config_.folders; }
    int32_t OwnUid() const { return config_.uid; }
    const QByteArray& OwnAddress() const { return ownAddress_; }
    uint16_t Port() const { return config_.port; }
    QByteArray GeneralGroupName = "General";
    // The contact selected in the contact list (-1: none); its arrival and
    // departure sounds play.
    int SelectedContact = -1;
    // Held by the internet relay for the next InetRequest line.
    QByteArray InetCharset, InetAddress;

    // Refresh requests of the handlers, consumed after each hand-over.
    bool ListNeedsUpdate = false;
    bool ListRepaintOnly = false;
    int32_t WindowToRefresh = 0;

    bool Closing() const { return closing_; }
    bool Locked() const { return locked_; }

    // --- start and stop -----------------------------------------------------
    // The user's settings, language texts and button states, as a login
    // reads them.
    void ReadSettings();
    const tLanguageTexts& Language() const { return language_; }
    const tButtonSettings& Buttons() const { return buttons_; }
    // Listener, timers and the first scan, as a login ends.
    bool Start(QString* error = nullptr);
    bool StartListener(QString* error = nullptr);
    void StopListener();
    bool ListenerActive() const;
    uint16_t ListenerPort() const;
    void StartTimers();

    // --- composer -----------------------------------------------------------
    void SendNetMessage(tNetMessage command, tSendMode mode, tQueueId queue, int32_t messageId, int32_t receiverUid,
                        const QByteArray& argument, const QByteArray& address);
    // The payload the composer builds (header and arguments) for an id.
    QByteArray ComposePayload(tNetMessage command, int32_t messageId, int32_t receiverUid, const QByteArray& argument);
    QByteArray WelcomeArguments() const;
    QByteArray ChangeStatusArguments() const;
    QByteArray AboutUserArguments(int32_t receiverUid) const;

    // The connection a message window holds to its contact.
    bool OpenWindowConnection(int32_t uid);
    void CloseWindowConnection(int32_t uid);
    tWindowConnection* WindowConnection(int32_t uid) const;

    // --- queues ---------------------------------------------------------------
    void PumpQueue(tQueueId queue);
    void PumpAll();
    void DailyPurgeCheck();
    int PumpGate() const { return settings_.HalfOpenLimit / 2 - 1; }
    // Button1 of the diagnostics window: the structures, line by line.
    QStringList DiagnosticsReport() const;

    // --- dispatcher ------------------------------------------------------------
    void DispatchNetMessage(const QByteArray& payload, const QByteArray& address);
    // The allow-list test, then the dispatch.
    void CriticalParser(const QByteArray& payload, const QByteArray& address);
    bool AddressAllowed(const QByteArray& address) const;
    // Runs on the main thread for a listener thread: dispatch and refreshes.
    bool HandOver(const QByteArray& payload, const QByteArray& address);
    QByteArray GroupListLine() const;

    // --- presence --------------------------------------------------------------
    void SetOwnStatus(tStatusesOnline status);
    void BroadcastStatus();
    // The user picks one of the on-line states.
    void ChooseStatus(tStatusesOnline status);
    void SetExtendedStatus(uint8_t picture1, uint8_t picture2, const QString& phrase1, const QString& phrase2);
    tStatusesOnline AdvertisedStatus() const;
    void Lock();
    void Unlock();
    void IdleStep(int intervalMs = 25);
    tAutoAwayState AutoAwayState() const { return autoAway_; }
    uint32_t IdleSeconds() const;

    // --- scan and supervision ---------------------------------------------------
    void TimerScanNetTimer();
    void StartScan(const QByteArray& first, const QByteArray& last, int timeoutMs, int threads);
    bool ScanRunning() const { return scanThreadsFinished_ < scanThreadCount_; }
    bool ScanStarted() const { return scanStarted_; }
    int ScanThreadsStarted() const { return scanThreadsTotal_; }
    int ScanThreadsFinished() const { return scanThreadsFinishedTotal_; }
    tProbeKind ProbeKind() const { return probeKind_; }
    // One answering computer of a scan, handed to the main thread: greet it
    // and stamp the contacts at its address.
    void ScanAnswered(const QByteArray& address);
    void CatchIP_TimerTimer();
    void RefreshContactsAfterPing();
    bool NetworkLinkUp() const;
    // Minutes since a minute-of-hour stamp.
    int MinutesSince(int stamp) const;

    // --- departure -------------------------------------------------------------
    void AnnounceDeparture();

    QTimer& CatchIP_Timer() { return catchIpTimer_; }
    QTimer& TimerScanNet() { return timerScanNet_; }

signals:
    // Every payload that reached the dispatcher, with its sender's address.
    void lineDispatched(const QByteArray& address, const QByteArray& payload);
    // A contact was added or its state changed.
    void contactChanged(int32_t uid, tStatusesOnline status, const QByteArray& address);
    // A scan's threads have all finished.
    void scanFinished();

private:
    // handlers of the dispatcher
    bool ContactArrival(QByteArray fields, int32_t senderUid, const QByteArray& address);
    bool ReceiveAboutUser(QByteArray fields, int32_t senderUid);
    void StatusChange(QByteArray fields, int32_t senderUid);
    void ContactDeparture(int32_t senderUid);
    void ReceiveIamActive(QByteArray fields, int contact);
    bool ReceiveTextMessage(QByteArray fields, int32_t senderUid, int32_t messageId, QByteArray& notify);
    // The commands whose subsystems are still to come.
    void HandleCommand(tNetMessage command, const QByteArray& fields, int32_t senderUid, int32_t messageId,
                       const QByteArray& address);

    void SetContactStatus(int index, tStatusesOnline status);
    void PresenceSound(int index, bool arrival);
    void ContactNoticeAndSound(int index, bool arrival);
    void ScanThreadFinished();
    void JoinScanThreads();
    void Diagnostics(const QString& line);
    void WaitWithEvents(int milliseconds, const std::function<bool()>& done);

    // seams the later subsystems fill in
    void FlushHistoryStep() {}
    void PresentReceivedFiles() {}
    void RelayTick() {}
    void ProcessReceivedFile() {}
    void ShowNextBirthday() {}
    void CheckForUpdate() {}
    void SavePostponedMessages() {}
    void CloseMessageWindows() {}
    void SaveWindowPlaces() {}
    void ClearHistoryQueue() {}
    void SaveSettings();

    tSessionConfig config_;
    std::shared_ptr<tClock> clock_;
    tFrontend defaultFrontend_;
    tFrontend* frontend_;
    tNoIdleSource noIdle_;
    tIdleSource* idle_;
    tRandom random_;
    std::shared_ptr<tErrorLog> errorLog_;
    std::shared_ptr<tNetShared> shared_;
    tSettings settings_;
    tLanguageTexts language_;
    tButtonSettings buttons_;
    tContactTable contacts_;
    QByteArray ownAddress_;
    QByteArray computerName_;
    QByteArray lanGroupName_;

    std::unique_ptr<tListener> listener_;
    std::map<int32_t, std::unique_ptr<tWindowConnection>> windowConnections_;

    bool closing_ = false;
    bool locked_ = false;
    tAutoAwayState autoAway_ = tAutoAwayState::Active;
    int activityMs_ = 0;
    bool purgedThisHour_ = false;

    QTimer catchIpTimer_;
    QTimer timerScanNet_;
    QDateTime startTime_;
    bool halfOpenCheckPending_ = true;
    bool updateChecked_ = false;

    tProbeKind probeKind_ = tProbeKind::TcpConnect;
    std::atomic<bool> scanStop_{false};
    std::vector<std::thread> scanThreads_;
    int scanThreadCount_ = 0;
    int scanThreadsFinished_ = 0;
    int scanThreadsTotal_ = 0;
    int scanThreadsFinishedTotal_ = 0;
    bool scanStarted_ = false;
    bool scanEverStarted_ = false;
};

}  // namespace kestrava
