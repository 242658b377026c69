#pragma once
#include "app/ServicePost.h"
#include "app/Statuses.h"
#include "net/Handler.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestrava {

class tClock;
class tContacts;
class tDepartureSequence;
class tDispatcher;
class tErrorLog;
class tFrontend;
class tIdleSource;
class tLoginSequence;
class tOutbox;
class tSupervisor;
struct tSettings;

enum class tAutoAwayState { Active, AutoAway, AutoNotAvailable };

// Who this workstation announces itself as.
struct tOwnProfile {
    int32_t uid = 0;
    QByteArray address;
    QByteArray userName;   // Windows-1251
    QByteArray groupName;  // Windows-1251
    bool isMale = true;
    QByteArray computerName;
    QByteArray lanGroupName;
};

// Presence: the own state (chosen, set by idle detection or by the lock)
// and how it is announced; and what the contacts' Welcome,
// IamActive, ChangeStatus and GoodBye lines do to the contact table.
class tPresence {
public:
    tPresence(const tOwnProfile& profile, tSettings& settings, tContacts& contacts, tOutbox& outbox,
              tDispatcher& dispatcher, tSupervisor& supervisor, tFrontend& frontend, tIdleSource& idle,
              const tClock& clock, tErrorLog& errorLog, tLoginSequence& login, tDepartureSequence& departure);

    // Arrival, departure and UID-conflict notices are also logged here.
    void SetServicePost(tServicePost post) { servicePost_ = std::move(post); }

    // --- own state ------------------------------------------------------------
    void SetOwnStatus(tStatusesOnline status);
    void BroadcastStatus();
    // The user picks one of the on-line states.
    void ChooseStatus(tStatusesOnline status);
    void SetExtendedStatus(uint8_t picture1, uint8_t picture2, const QString& phrase1, const QString& phrase2);
    tStatusesOnline AdvertisedStatus() const;
    void Lock();
    void Unlock();
    bool Locked() const { return locked_; }
    const QByteArray& ComputerName() const { return profile_.computerName; }
    // One step of idle detection, as each supervision tick runs it.
    void IdleStep(int intervalMs = 25);
    tAutoAwayState AutoAwayState() const { return autoAway_; }
    uint32_t IdleSeconds() const;

    // --- the arguments of the lines that carry own state -----------------------
    QByteArray WelcomeArguments() const;
    QByteArray ChangeStatusArguments() const;
    QByteArray IamActiveArguments() const;

private:
    // handlers of the contacts' lines
    tHandled ContactArrival(const tReceived& line);
    tHandled ReceiveIamActive(const tReceived& line);
    tHandled StatusChange(const tReceived& line);
    tHandled ContactDeparture(const tReceived& line);

    void PresenceSound(int index, bool arrival);
    void ContactNoticeAndSound(int index, bool arrival);
    void SayGoodBye();
    void Notice(const QString& text);

    const tOwnProfile profile_;
    tSettings& settings_;
    tContacts& contacts_;
    tOutbox& outbox_;
    tFrontend& frontend_;
    tIdleSource& idle_;
    const tClock& clock_;
    tErrorLog& errorLog_;

    bool locked_ = false;
    tAutoAwayState autoAway_ = tAutoAwayState::Active;
    int activityMs_ = 0;
    tServicePost servicePost_;
};

}  // namespace kestrava
