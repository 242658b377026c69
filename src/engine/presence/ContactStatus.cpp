// What the contacts' ChangeStatus and GoodBye lines do, and the notices
// and sounds of arrivals and departures.
#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "app/Settings.h"
#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "contacts/Contacts.h"
#include "net/Outbox.h"
#include "presence/Presence.h"

#include <QFileInfo>

namespace kestrava {

// An unknown status name or an unknown sender ignores the whole line. The status, picture and
// phrases are each compared and updated on their own.
tHandled tPresence::StatusChange(const tReceived& line)
{
    tHandled result;
    tRefresh& refresh = result.refresh;
    QByteArray fields = line.fields;
    const auto state = StatusFromName(NextField(fields));
    if (!state) return result;
    const int index = contacts_.FindContactByUid(line.senderUid);
    if (index < 0) return result;
    tContact& c = contacts_.ContactTable[size_t(index)];
    if (*state != c.Status) {
        contacts_.SetStatus(index, *state);
        refresh.list = refresh.repaintOnly = true;
        refresh.window = line.senderUid;
    }
    const auto picture = ParseInt32(NextField(fields));
    // A missing or unparsable picture field leaves both bytes unchanged.
    if (picture && (uint8_t(*picture >> 8) != c.xStatus1 || uint8_t(*picture) != c.xStatus2)) {
        c.xStatus1 = uint8_t(*picture >> 8);
        c.xStatus2 = uint8_t(*picture);
        refresh.list = refresh.repaintOnly = true;
    }
    if (fields.isEmpty()) return result;
    // A changed phrase sets PhrasePending but no refresh flag.
    for (QByteArray* phrase : {&c.Phrase1, &c.Phrase2}) {
        const QByteArray received = DecodeBase64(NextField(fields));
        if (received == *phrase) continue;
        *phrase = received;
        c.PhrasePending = true;
    }
    return result;
}

// Clears the same times as RefreshContactsAfterPing does for a contact gone silent, then sounds,
// shows the notice and drops the handshake queue's entries for the contact's IP. A failure there
// is logged but does not undo the status.
tHandled tPresence::ContactDeparture(const tReceived& line)
{
    tHandled result;
    const int index = contacts_.FindContactByUid(line.senderUid);
    if (index < 0) return result;
    tContact& c = contacts_.ContactTable[size_t(index)];
    c.LastSeen = ToDateTime(clock_.Now());
    c.OnlineSince = kNoDate;
    c.IdleMinutes = 0;
    contacts_.SetStatus(index, tStatusesOnline::Offline);
    result.refresh = {.list = true, .repaintOnly = true, .window = line.senderUid};
    PresenceSound(index, false);
    ContactNoticeAndSound(index, false);
    try {
        outbox_.Shared().HandshakeQueue.RemoveAddress(c.IP);
    } catch (...) {
        errorLog_.ErrorLog(12);
    }
    return result;
}

// Plays only for the selected contact: Sound slot 3 for an arrival, slot 4 for a departure.
void tPresence::PresenceSound(int index, bool arrival)
{
    // Presence sounds obey the master switch, as every sound but the
    // arrived message does.
    if (settings_.SoundOn && index == contacts_.SelectedContact())
        frontend_.PlaySound(arrival ? QStringLiteral("Sound3") : QStringLiteral("Sound4"),
                            settings_.Sound[arrival ? 3 : 4]);
}

void tPresence::ContactNoticeAndSound(int index, bool arrival)
{
    const tContact& c = contacts_.ContactTable[size_t(index)];
    const QString name = FromCp1251(contacts_.DisplayName(index));
    // The notice depends only on the contact's own flags, not on SoundOn.
    if (arrival ? c.InformIn : c.InformOut)
        Notice((arrival ? QStringLiteral("Вошел в сеть контакт '") : QStringLiteral("Вышел из сети контакт '")) + name +
               u'\'');
    if (!(arrival ? c.PlayIn : c.PlayOut)) return;
    // An alternative sound is played only if its file exists; a missing file means silence, with
    // no fallback to the default sound.
    const QByteArray& alternative = arrival ? c.AltSoundIn : c.AltSoundOut;
    if (alternative.isEmpty()) {
        if (settings_.SoundOn)
            frontend_.PlaySound(arrival ? QStringLiteral("Sound3") : QStringLiteral("Sound4"),
                                settings_.Sound[arrival ? 3 : 4]);
    } else if (settings_.SoundOn && QFileInfo::exists(FromCp1251(alternative)))
        frontend_.PlaySound(QString(), FromCp1251(alternative));
}

void tPresence::Notice(const QString& text)
{
    frontend_.ShowNotice(text);
    // The notice also goes to servicePost_ when one is set.
    if (servicePost_) servicePost_(text, false);
}

}  // namespace kestrava
