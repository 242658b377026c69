// The own state: chosen by the user, set by idle detection or by the lock,
// and the arguments that announce it.
#include "app/Frontend.h"
#include "app/IdleSource.h"
#include "app/Settings.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "net/Outbox.h"
#include "presence/Presence.h"

namespace kestrava {

namespace {

// Text is converted to Windows-1251 before Base64.
QByteArray B64(const QString& text)
{
    return EncodeBase64(ToCp1251(text));
}

}  // namespace

tStatusesOnline tPresence::AdvertisedStatus() const
{
    // Locked is never advertised.
    if (locked_ || settings_.StatusOnline == tStatusesOnline::Locked) return settings_.CurrentStatusOnPass;
    return settings_.StatusOnline;
}

// Only stores the status and tells the frontend; callers broadcast it themselves.
void tPresence::SetOwnStatus(tStatusesOnline status)
{
    settings_.StatusOnline = status;
    frontend_.OwnStatusChanged(status);
}

void tPresence::BroadcastStatus()
{
    // Queues ChangeStatus to each contact that is online, and to the entry at our own address even
    // when it is offline. The outbox fills in the arguments from ChangeStatusArguments.
    for (const tContact& c : contacts_.ContactTable)
        if (IsOnlineStatus(c.Status) || (!profile_.address.isEmpty() && c.IP == profile_.address))
            outbox_.SendNetMessage(tNetMessage::ChangeStatus, tSendMode::Queued, tQueueId::Status, 0, 0, {}, c.IP);
}

void tPresence::ChooseStatus(tStatusesOnline status)
{
    // Statuses that are not online, such as Locked, are refused here.
    if (!IsOnlineStatus(status)) return;
    SetOwnStatus(status);
    BroadcastStatus();
}

void tPresence::SetExtendedStatus(uint8_t picture1, uint8_t picture2, const QString& phrase1, const QString& phrase2)
{
    settings_.xStatus1 = picture1;
    settings_.xStatus2 = picture2;
    // Only the first phrase is cut to 30 characters.
    settings_.Phrase1 = phrase1.left(30);
    settings_.Phrase2 = phrase2;
    BroadcastStatus();
}

void tPresence::Lock()
{
    // The early return keeps a second Lock from overwriting the saved status with Locked.
    if (locked_) return;
    settings_.OldStatusOnline = settings_.StatusOnline;
    locked_ = true;
    SetOwnStatus(tStatusesOnline::Locked);
    BroadcastStatus();
}

void tPresence::Unlock()
{
    if (!locked_) return;
    locked_ = false;
    SetOwnStatus(settings_.OldStatusOnline);
    BroadcastStatus();
}

uint32_t tPresence::IdleSeconds() const
{
    return idle_.IdleSeconds();
}

void tPresence::IdleStep(int intervalMs)
{
    if (locked_) return;
    const uint32_t idle = IdleSeconds();
    if (autoAway_ != tAutoAwayState::Active) {
        // About one second of continuous activity ends an automatic absence.
        if (idle != 0) {
            activityMs_ = 0;
        } else {
            // With the default 25 ms interval, 40 consecutive ticks with idle 0 return the status
            // to Online.
            activityMs_ += intervalMs;
            if (activityMs_ >= 1000) {
                autoAway_ = tAutoAwayState::Active;
                SetOwnStatus(tStatusesOnline::Online);
                BroadcastStatus();
            }
        }
    }
    // A limit of 0 minutes switches that step off; taken literally it would
    // flip the state every second.
    const uint32_t idleMinutes = idle / 60;
    // NotAvailable is reached only from AutoAway, and Away only from Online, so a status the user
    // chose is left alone. With IdleForAway 5 and IdleForNA 15, Away comes after 5 idle minutes
    // and NotAvailable after 15.
    if (autoAway_ == tAutoAwayState::AutoAway && settings_.IdleForNA > 0 && idleMinutes >= settings_.IdleForNA) {
        autoAway_ = tAutoAwayState::AutoNotAvailable;
        SetOwnStatus(tStatusesOnline::NotAvailable);
        BroadcastStatus();
    } else if (autoAway_ == tAutoAwayState::Active && settings_.StatusOnline == tStatusesOnline::Online &&
               settings_.IdleForAway > 0 && idleMinutes >= settings_.IdleForAway) {
        autoAway_ = tAutoAwayState::AutoAway;
        activityMs_ = 0;
        SetOwnStatus(tStatusesOnline::Away);
        BroadcastStatus();
    }
}

QByteArray tPresence::WelcomeArguments() const
{
    // Colon-separated fields with the names in Base64, followed by the ChangeStatus fields.
    QByteArray args = EncodeBase64(profile_.userName) + ':' + EncodeBase64(profile_.groupName) + ':' +
                      profile_.computerName + ':' + profile_.lanGroupName + ':' + (profile_.isMale ? "1" : "0") + ':' +
                      (settings_.AllowInternet ? "1" : "0") + ':';
    return args + ChangeStatusArguments();
}

QByteArray tPresence::ChangeStatusArguments() const
{
    // Packs the two pictures into one number: xStatus1 2 and xStatus2 5 give 517.
    const int picture = settings_.DisablePicture ? 0 : settings_.xStatus1 * 256 + settings_.xStatus2;
    QByteArray args = StatusName(AdvertisedStatus()) + ':' + QByteArray::number(picture) + ':';
    // Without phrases one empty field follows, so the line ends in "::".
    if (settings_.DisablePhrase) return args + ':';
    return args + B64(settings_.Phrase1) + ':' + B64(settings_.Phrase2);
}

QByteArray tPresence::IamActiveArguments() const
{
    // While the state is Active, 0 minutes is reported whatever the idle time.
    const uint32_t idleMinutes = autoAway_ == tAutoAwayState::Active ? 0 : IdleSeconds() / 60;
    return QByteArray::number(idleMinutes);
}

}  // namespace kestrava
