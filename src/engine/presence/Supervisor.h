#pragma once
#include "app/ServicePost.h"
#include "net/NetworkLink.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kestrava {

class tClock;
class tContacts;
class tDepartureSequence;
class tErrorLog;
class tFrontend;
class tLoginSequence;
class tOutbox;
class tScanner;
struct tRunState;
struct tSettings;

// The duties of one supervision tick, in the order they run. Between
// ReceivedFiles and Relay the supervisor runs its own: the flow gate, the
// half-open check and the pump; the duties after the pump run only while
// the gate is open and the session is not closing.
enum class tTickStage : uint8_t {
    ContactPopup,  // the contact pop-up closes when the mouse left it
    IdleDetection,
    ScanEnd,  // the supervisor's own: RefreshContactsAfterPing
    History,  // none now: the history has a writer thread of its own
    ReceivedFiles,
    Relay,
    ReceivedFileProcessing,
    Birthdays,
    UpdateCheck,
};

// The 25 ms heartbeat (CatchIP_Timer) that drives the queues and the small
// periodic duties the subsystems register, and what it decides about
// contacts gone silent after a scan.
class tSupervisor : public QObject {
    Q_OBJECT

public:
    using tDuty = std::function<void()>;
    using tInterfaceTable = std::function<std::optional<std::vector<tInterfaceRow>>()>;
    // The half-open warning is also logged here.
    void SetServicePost(tServicePost post) { servicePost_ = std::move(post); }

    // interfaceTable: where the link test reads the interface table; empty:
    // this host's.
    tSupervisor(const tSettings& settings, tContacts& contacts, tOutbox& outbox, tScanner& scanner, tFrontend& frontend,
                const tClock& clock, tErrorLog& errorLog, const tRunState& run, tInterfaceTable interfaceTable,
                tLoginSequence& login, tDepartureSequence& departure);
    ~tSupervisor() override;

    // Duties of one stage run in the order they were added. With an error
    // number, a failure of the duty is logged under it and the tick goes
    // on; without, the rest of the tick is skipped (error 9).
    void AddDuty(tTickStage stage, tDuty duty, int errorNumber = 0);

    void CatchIP_TimerTimer();
    void RefreshContactsAfterPing();
    bool NetworkLinkUp() const;
    // Minutes since a minute-of-hour stamp.
    int MinutesSince(int stamp) const;
    // Seconds since the timers were started at login.
    qint64 SecondsSinceStart() const;

    // Starts the tick at login; the half-open check is pending again.
    void StartTimer();
    QTimer& CatchIP_Timer() { return catchIpTimer_; }

private:
    struct tEntry {
        tDuty duty;
        int errorNumber = 0;
    };

    void RunDuties(tTickStage from, tTickStage to);
    void ScanEnd();
    void HalfOpenCheck();
    // The pump run early, when a connection thread ended.
    void PumpAfterWake();

    const tSettings& settings_;
    tContacts& contacts_;
    tOutbox& outbox_;
    tScanner& scanner_;
    tFrontend& frontend_;
    tServicePost servicePost_;
    const tClock& clock_;
    tErrorLog& errorLog_;
    const tRunState& run_;
    const tInterfaceTable interfaceTable_;
    std::map<tTickStage, std::vector<tEntry>> duties_;

    QTimer catchIpTimer_;
    QDateTime startTime_;
    bool halfOpenCheckPending_ = true;
};

}  // namespace kestrava
