// Own presence and what the contacts' Welcome, ChangeStatus and GoodBye do.
#include "app/Session.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Fields.h"

#include <QFileInfo>

namespace kestrava {

// While the session is locked, or while the stored status itself is Locked, the status stored in
// CurrentStatusOnPass is answered in place of StatusOnline.
tStatusesOnline tSession::AdvertisedStatus() const
{
    // Locked is never advertised.
    if (locked_ || settings_.StatusOnline == tStatusesOnline::Locked) return settings_.CurrentStatusOnPass;
    return settings_.StatusOnline;
}

// Stores the status and tells the frontend, but sends nothing; each caller below broadcasts
// afterwards.
void tSession::SetOwnStatus(tStatusesOnline status)
{
    settings_.StatusOnline = status;
    frontend_->OwnStatusChanged(status);
}

void tSession::BroadcastStatus()
{
    // Contacts that are online get the ChangeStatus, and so does any entry at this workstation's
    // own address, even an offline one. The isEmpty test keeps an unknown own address from
    // matching every contact whose IP is also empty.
    for (const tContact& c : contacts_.ContactTable)
        if (IsOnlineStatus(c.Status) || (!ownAddress_.isEmpty() && c.IP == ownAddress_))
            SendNetMessage(tNetMessage::ChangeStatus, tSendMode::Queued, tQueueId::Status, 0, 0, {}, c.IP);
}

void tSession::ChooseStatus(tStatusesOnline status)
{
    // A status that IsOnlineStatus rejects is dropped: nothing is stored and nothing is sent.
    if (!IsOnlineStatus(status)) return;
    SetOwnStatus(status);
    BroadcastStatus();
}

void tSession::SetExtendedStatus(uint8_t picture1, uint8_t picture2, const QString& phrase1, const QString& phrase2)
{
    settings_.xStatus1 = picture1;
    settings_.xStatus2 = picture2;
    // Only the first phrase is cut, to 30 characters; the second is kept whole. Both are broadcast
    // even when nothing changed.
    settings_.Phrase1 = phrase1.left(30);
    settings_.Phrase2 = phrase2;
    BroadcastStatus();
}

void tSession::Lock()
{
    // Without this guard a second Lock would save Locked as OldStatusOnline, and Unlock would then
    // restore Locked.
    if (locked_) return;
    settings_.OldStatusOnline = settings_.StatusOnline;
    locked_ = true;
    SetOwnStatus(tStatusesOnline::Locked);
    BroadcastStatus();
}

void tSession::Unlock()
{
    if (!locked_) return;
    // The flag is cleared before the saved status is restored and broadcast.
    locked_ = false;
    SetOwnStatus(settings_.OldStatusOnline);
    BroadcastStatus();
}

uint32_t tSession::IdleSeconds() const
{
    return idle_->IdleSeconds();
}

void tSession::IdleStep(int intervalMs)
{
    // While locked, neither the return from absence nor the escalation runs.
    if (locked_) return;
    const uint32_t idle = IdleSeconds();
    if (autoAway_ != tAutoAwayState::Active) {
        // About one second of continuous activity ends an automatic absence.
        if (idle != 0) {
            activityMs_ = 0;
        } else {
            // Only consecutive steps with zero idle seconds add up. For example, with intervalMs
            // 250 the fourth such step reaches 1000 and sets Online, even when the automatic state
            // was NotAvailable.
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
    // Both limits are measured on the same idle counter, and idle/60 truncates, so 299 seconds
    // counts as 4 minutes. With IdleForAway 5 and IdleForNA 15, Away comes at 5 idle minutes and
    // NotAvailable at 15. Because of the else, one step never does both.
    if (autoAway_ == tAutoAwayState::AutoAway && settings_.IdleForNA > 0 && idleMinutes >= settings_.IdleForNA) {
        autoAway_ = tAutoAwayState::AutoNotAvailable;
        SetOwnStatus(tStatusesOnline::NotAvailable);
        BroadcastStatus();
    } else if (autoAway_ == tAutoAwayState::Active && settings_.StatusOnline == tStatusesOnline::Online &&
               settings_.IdleForAway > 0 && idleMinutes >= settings_.IdleForAway) {
        autoAway_ = tAutoAwayState::AutoAway;
        // The activity count is reset here, so that a return to Online starts from zero.
        activityMs_ = 0;
        SetOwnStatus(tStatusesOnline::Away);
        BroadcastStatus();
    }
}

void tSession::SetContactStatus(int index, tStatusesOnline status)
{
    tContact& c = contacts_.ContactTable[size_t(index)];
    // The index must be a valid row of ContactTable. The signal is sent only on a real change.
    if (c.Status == status) return;
    c.Status = status;
    emit contactChanged(c.UID, status, c.IP);
}

void tSession::PresenceSound(int index, bool arrival)
{
    // Only the selected contact sounds here, with slot 3 for an arrival and slot 4 for a
    // departure. For that contact, ContactNoticeAndSound may play a second sound.
    if (index == SelectedContact)
        frontend_->PlaySound(arrival ? QStringLiteral("Sound3") : QStringLiteral("Sound4"),
                             settings_.Sound[arrival ? 3 : 4]);
}

void tSession::ContactNoticeAndSound(int index, bool arrival)
{
    const tContact& c = contacts_.ContactTable[size_t(index)];
    const QString name = FromCp1251(contacts_.DisplayName(index));
    if (arrival ? c.InformIn : c.InformOut)
        frontend_->ShowNotice(
            (arrival ? QStringLiteral("Вошел в сеть контакт '") : QStringLiteral("Вышел из сети контакт '")) + name +
            u'\'');
    // An alternative sound that is set but missing on disk, or that is set while SoundOn is false,
    // plays nothing; the default sound is not played in its place.
    if (!(arrival ? c.PlayIn : c.PlayOut)) return;
    const QByteArray& alternative = arrival ? c.AltSoundIn : c.AltSoundOut;
    if (alternative.isEmpty())
        frontend_->PlaySound(arrival ? QStringLiteral("Sound3") : QStringLiteral("Sound4"),
                             settings_.Sound[arrival ? 3 : 4]);
    else if (settings_.SoundOn && QFileInfo::exists(FromCp1251(alternative)))
        frontend_->PlaySound(QString(), FromCp1251(alternative));
}

// The fields are read in order: name and group (base64), computer name, net group, sex, relay
// flag, status name, picture, and the two phrases (base64). A false return after PlaceContact
// leaves the contact placed, with the fields read so far already stored.
bool tSession::ContactArrival(QByteArray fields, int32_t senderUid, const QByteArray& address)
{
    const QDateTime now = clock_->Now();
    const QByteArray name = DecodeBase64(NextField(fields));
    const QByteArray groupName = DecodeBase64(NextField(fields));
    // Nothing remains after the name and the group, so the line is refused before any state
    // changes.
    if (fields.isEmpty()) return false;
    ListNeedsUpdate = ListRepaintOnly = true;

    const int known = contacts_.FindContactByUid(senderUid);
    // A new UID is refused when the table is full; contacts that are already known are still
    // updated.
    if (known < 0 && contacts_.ContactCount() >= kMaxContacts) return false;
    const int group = contacts_.ChooseGroup(groupName, settings_.ShowGroups, GeneralGroupName);
    if (known >= 0) {
        const tContact& c = contacts_.ContactTable[size_t(known)];
        // A known UID that is online at another address is treated as a conflict and nothing
        // changes. An offline contact is moved to the new address by PlaceContact.
        if (c.IP != address && IsOnlineStatus(c.Status)) {
            frontend_->ShowNotice(QStringLiteral("Конфликт UID на ip-адресе ") + FromCp1251(address) +
                                  QStringLiteral(". Поставьте в известность системного администратора."));
            return false;
        }
    }
    const auto placed = contacts_.PlaceContact(senderUid, name, group, address);
    const int index = placed.index;
    // A changed name leaves a full list rebuild pending; otherwise no update is pending unless the
    // status change below sets it again.
    if (placed.nameChanged)
        ListRepaintOnly = false;
    else
        ListNeedsUpdate = false;
    WindowToRefresh = senderUid;

    tContact& c = contacts_.ContactTable[size_t(index)];
    c.CompName = NextField(fields);
    c.NetGroup = NextField(fields);
    const auto sex = ParseInt32(NextField(fields));
    const auto relay = ParseInt32(NextField(fields));
    if (!sex || !relay) return false;
    c.IsMale = *sex != 0;
    c.AllowInternet = *relay != 0;

    const auto state = StatusFromName(NextField(fields));
    // An unrecognised status name becomes kUnknownStatus instead of refusing the line.
    const auto status = state ? *state : static_cast<tStatusesOnline>(kUnknownStatus);
    if (status != c.Status) {
        // The arrival sound plays only when the contact comes from Offline or OffComp.
        if (c.Status == tStatusesOnline::Offline || c.Status == tStatusesOnline::OffComp) PresenceSound(index, true);
        SetContactStatus(index, status);
        ListNeedsUpdate = true;
    }

    const auto picture = ParseInt32(NextField(fields));
    if (!picture) return false;
    // The picture packs two bytes: 773 (0x0305) gives xStatus1 3 and xStatus2 5.
    c.xStatus1 = uint8_t(*picture >> 8);
    c.xStatus2 = uint8_t(*picture);

    if (fields.isEmpty()) return false;
    c.Phrase1 = DecodeBase64(NextField(fields));
    c.Phrase2 = DecodeBase64(NextField(fields));
    // A repeated Welcome keeps an OnlineSince whose year is 2000 or later.
    if (YearOf(c.OnlineSince) < 2000) c.OnlineSince = ToDateTime(now);
    c.LineMinute = c.SeenMinute = uint16_t(now.time().minute());
    c.Deleted = false;
    // This runs for every accepted Welcome, even when the status did not change.
    ContactNoticeAndSound(index, true);
    return true;
}

void tSession::StatusChange(QByteArray fields, int32_t senderUid)
{
    const auto state = StatusFromName(NextField(fields));
    // An unknown status name or an unknown sender ends here without any change. The picture and
    // the phrases are read only after a valid status.
    if (!state) return;
    const int index = contacts_.FindContactByUid(senderUid);
    if (index < 0) return;
    tContact& c = contacts_.ContactTable[size_t(index)];
    if (*state != c.Status) {
        SetContactStatus(index, *state);
        ListNeedsUpdate = ListRepaintOnly = true;
        WindowToRefresh = senderUid;
    }
    const auto picture = ParseInt32(NextField(fields));
    // The picture is optional. A change of picture marks the list, but not the contact's window,
    // for refresh.
    if (picture && (uint8_t(*picture >> 8) != c.xStatus1 || uint8_t(*picture) != c.xStatus2)) {
        c.xStatus1 = uint8_t(*picture >> 8);
        c.xStatus2 = uint8_t(*picture);
        ListNeedsUpdate = ListRepaintOnly = true;
    }
    if (fields.isEmpty()) return;
    // Each phrase that differs from the stored one is replaced and flags PhrasePending.
    for (QByteArray* phrase : {&c.Phrase1, &c.Phrase2}) {
        const QByteArray received = DecodeBase64(NextField(fields));
        if (received == *phrase) continue;
        *phrase = received;
        c.PhrasePending = true;
    }
}

void tSession::ContactDeparture(int32_t senderUid)
{
    const int index = contacts_.FindContactByUid(senderUid);
    if (index < 0) return;
    tContact& c = contacts_.ContactTable[size_t(index)];
    c.LastSeen = ToDateTime(clock_->Now());
    c.OnlineSince = kNoDate;
    c.IdleMinutes = 0;
    SetContactStatus(index, tStatusesOnline::Offline);
    ListNeedsUpdate = ListRepaintOnly = true;
    WindowToRefresh = senderUid;
    PresenceSound(index, false);
    ContactNoticeAndSound(index, false);
    try {
        // Queued greetings and probes for the departed address are dropped. A failure here is
        // logged with code 12, after the contact has already been marked Offline.
        shared_->HandshakeQueue.RemoveAddress(c.IP);
    } catch (...) {
        errorLog_->ErrorLog(12);
    }
}

}  // namespace kestrava
