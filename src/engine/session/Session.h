#pragma once
#include "app/DepartureSequence.h"
#include "app/ErrorLog.h"
#include "app/Folders.h"
#include "app/Frontend.h"
#include "app/IdleSource.h"
#include "app/Language.h"
#include "app/LoginSequence.h"
#include "app/RunState.h"
#include "app/Settings.h"
#include "app/SettingsFile.h"
#include "base/Clock.h"
#include "base/Random.h"
#include "contacts/ContactSettingsFile.h"
#include "contacts/Contacts.h"
#include "files/FileTransfers.h"
#include "messaging/History.h"
#include "messaging/MessageWindows.h"
#include "messaging/Receipt.h"
#include "messaging/ServiceMessages.h"
#include "net/Dispatcher.h"
#include "net/Outbox.h"
#include "presence/Presence.h"
#include "presence/Scanner.h"
#include "presence/Supervisor.h"
#include "profiles/Profiles.h"

#include <QObject>
#include <memory>
#include <optional>

namespace kestrava {

class tListener;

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
    // The key the history files are enciphered with: the registration's
    // raw bytes. Empty: PlainHistoryKey(uid), for tools and tests only.
    QByteArray historyKey;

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
    tSupervisor::tInterfaceTable interfaceTable;
    // File transfers: the largest part of a file (tests use small ones) and
    // how long a file connection may stay silent.
    int64_t filePartSize = kFilePartSize;
    int fileStallTimeoutMs = 60000;
};

// One logged-in user. The session owns what every subsystem is given
// (configuration, clock, random, error log, frontend, settings, language
// texts) and builds one object per subsystem, in dependency order. The
// subsystems register their handlers, tick duties and login and departure
// steps as they are built; the session only runs the login and departure
// in order. Lives on the main thread.
class tSession : public QObject {
    Q_OBJECT

public:
    explicit tSession(tSessionConfig config, QObject* parent = nullptr);
    ~tSession() override;

    // --- what every subsystem is given ----------------------------------------
    tSettings& Settings() { return settings_; }
    tFrontend& Frontend() { return *frontend_; }
    tErrorLog& Log() { return *errorLog_; }
    const tClock& Clock() const { return *clock_; }
    tRandom& Random() { return random_; }
    const tFolders& Folders() const { return config_.folders; }
    int32_t OwnUid() const { return config_.uid; }
    const QByteArray& OwnAddress() const { return ownAddress_; }
    uint16_t Port() const { return config_.port; }
    bool Closing() const { return run_.closing; }
    const tLanguageTexts& Language() const { return language_; }
    const tButtonSettings& Buttons() const { return buttons_; }

    // --- the subsystems ----------------------------------------------------------
    tContacts& Contacts() { return *contacts_; }
    tOutbox& Outbox() { return *outbox_; }
    tDispatcher& Dispatcher() { return *dispatcher_; }
    tScanner& Scanner() { return *scanner_; }
    tSupervisor& Supervisor() { return *supervisor_; }
    tPresence& Presence() { return *presence_; }
    tHistory& History() { return *history_; }
    tContactSettingsFile& ContactSettings() { return *contactSettings_; }
    tFileTransfers& Files() { return *files_; }
    tMessageWindows& MessageWindows() { return *messageWindows_; }
    tServiceMessages& Service() { return *service_; }
    tReceipt& Receipt() { return *receipt_; }
    tProfiles& Profiles() { return *profiles_; }
    // Where a subsystem built later adds its steps.
    tLoginSequence& Login() { return login_; }
    tDepartureSequence& Departure() { return departure_; }

    // --- start and stop --------------------------------------------------------
    // The user's settings, language texts and button states, as a login
    // reads them.
    void ReadSettings();
    // The rest of the login: listener, timers and the first scan. No
    // received line is dispatched while it runs, nor after it failed.
    bool Start(QString* error = nullptr);
    // The departure: GoodBye to everyone, drain, stop, save, wait.
    void AnnounceDeparture();

    bool StartListener(QString* error = nullptr);
    void StopListener();
    bool ListenerActive() const;
    uint16_t ListenerPort() const;

    // Queues a Welcome to the address, as a scan does.
    void SendWelcome(const QByteArray& address);
    // The group button: the grouped and the single list change places; a
    // contact the other file lacks is greeted, so that it comes back.
    tContactsFile::tReloadResult SwitchShowGroups();

    // Button1 of the diagnostics window: the structures, line by line.
    QStringList DiagnosticsReport() const;

private:
    void SaveSettings();

    tSessionConfig config_;
    std::shared_ptr<tClock> clock_;
    tFrontend defaultFrontend_;
    tFrontend* frontend_;
    tNoIdleSource noIdle_;
    tIdleSource* idle_;
    tRandom random_;
    std::shared_ptr<tErrorLog> errorLog_;
    tSettings settings_;
    tLanguageTexts language_;
    tButtonSettings buttons_;
    QByteArray ownAddress_;
    tRunState run_;
    bool holdLines_ = false;
    tLoginSequence login_;
    tDepartureSequence departure_;

    // The subsystems, in the order they are built; each uses only those
    // before it.
    std::unique_ptr<tContacts> contacts_;
    std::unique_ptr<tOutbox> outbox_;
    std::unique_ptr<tDispatcher> dispatcher_;
    std::unique_ptr<tScanner> scanner_;
    std::unique_ptr<tSupervisor> supervisor_;
    std::unique_ptr<tPresence> presence_;
    std::unique_ptr<tHistory> history_;
    std::unique_ptr<tContactSettingsFile> contactSettings_;
    std::unique_ptr<tFileTransfers> files_;
    std::unique_ptr<tMessageWindows> messageWindows_;
    std::unique_ptr<tServiceMessages> service_;
    std::unique_ptr<tReceipt> receipt_;
    std::unique_ptr<tProfiles> profiles_;
    std::unique_ptr<tListener> listener_;
};

// A history key made from the UID alone, for a workstation run without a
// registration (the headless peer's --uid, tests): anyone can derive it.
QByteArray PlainHistoryKey(int32_t uid);

}  // namespace kestrava
