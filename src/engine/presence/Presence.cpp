// How presence joins the session: the lines it handles and composes, its
// duty in the supervision tick, and its part of the login and departure.
#include "presence/Presence.h"

#include "app/DepartureSequence.h"
#include "app/Frontend.h"
#include "app/LoginSequence.h"
#include "app/Settings.h"
#include "contacts/Contacts.h"
#include "net/Dispatcher.h"
#include "net/Outbox.h"
#include "presence/Supervisor.h"

namespace kestrava {

// Registers handlers with the dispatcher, argument builders with the outbox (so queued lines carry
// the state at the time of sending), the idle duty on the supervision tick, and the login and
// departure steps. These collaborators are used only here and are not stored, and every lambda
// captures this.
tPresence::tPresence(const tOwnProfile& profile, tSettings& settings, tContacts& contacts, tOutbox& outbox,
                     tDispatcher& dispatcher, tSupervisor& supervisor, tFrontend& frontend, tIdleSource& idle,
                     const tClock& clock, tErrorLog& errorLog, tLoginSequence& login, tDepartureSequence& departure)
    : profile_(profile),
      settings_(settings),
      contacts_(contacts),
      outbox_(outbox),
      frontend_(frontend),
      idle_(idle),
      clock_(clock),
      errorLog_(errorLog)
{
    dispatcher.On(tNetMessage::IamActive, [this](const tReceived& line) { return ReceiveIamActive(line); });
    dispatcher.On(tNetMessage::Welcome, [this](const tReceived& line) { return ContactArrival(line); });
    dispatcher.On(
        tNetMessage::ChangeStatus, [this](const tReceived& line) { return StatusChange(line); }, 13);
    dispatcher.On(tNetMessage::GoodBye, [this](const tReceived& line) { return ContactDeparture(line); });

    outbox.SetArguments(tNetMessage::IamActive, [this](int32_t) { return IamActiveArguments(); });
    outbox.SetArguments(tNetMessage::Welcome, [this](int32_t) { return WelcomeArguments(); });
    outbox.SetArguments(tNetMessage::ChangeStatus, [this](int32_t) { return ChangeStatusArguments(); });

    // The tick timer's interval is passed so that activityMs_ counts real milliseconds.
    supervisor.AddDuty(tTickStage::IdleDetection,
                       [this, &supervisor] { IdleStep(supervisor.CatchIP_Timer().interval()); });

    login.Add(tLoginStage::ApplySettings, [this] {
        // Sets the lock directly, without saving OldStatusOnline or broadcasting.
        if (settings_.StartLocked) locked_ = true;
    });
    departure.Add(tDepartureStage::ShowOffline,
                  [this](const tDepartureContext&) { frontend_.OwnStatusChanged(tStatusesOnline::Offline); });
    departure.Add(tDepartureStage::SayGoodBye, [this](const tDepartureContext& context) {
        // GoodBye is sent only while the link is up.
        if (context.linkUp) SayGoodBye();
    });
}

void tPresence::SayGoodBye()
{
    // Skips the entry with our own UID and contacts that are not online.
    for (const tContact& c : contacts_.ContactTable)
        if (c.UID != profile_.uid && IsOnlineStatus(c.Status))
            outbox_.SendNetMessage(tNetMessage::GoodBye, tSendMode::Queued, tQueueId::Status, 0, 0, {}, c.IP);
}

}  // namespace kestrava
