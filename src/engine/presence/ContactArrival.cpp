// Where a received Welcome is handled: a contact arrives. With it the
// rest of the handshake's receipt: IamActive.
#include "app/Frontend.h"
#include "app/Settings.h"
#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "contacts/ArrivalText.h"
#include "contacts/Contacts.h"
#include "presence/Presence.h"

namespace kestrava {

// Fields are read in a fixed order: name, group, computer name, net group, sex, relay flag, status
// name, picture and two phrases. A refusal after the contact is placed leaves any fields already
// stored in it.
tHandled tPresence::ContactArrival(const tReceived& line)
{
    tHandled result;
    tRefresh& refresh = result.refresh;
    auto refuse = [&result] {
        result.refused = true;
        return result;
    };
    QByteArray fields = line.fields;
    const QDateTime now = clock_.Now();
    // What a peer announces is stored in the contacts file, one contact a
    // line: its control bytes and the group's commas must not break it.
    const QByteArray name = ArrivalText(DecodeBase64(NextField(fields)));
    const QByteArray groupName = ArrivalGroupName(DecodeBase64(NextField(fields)));
    // Nothing left after the name and group means a truncated line, so it is refused before the
    // contact table changes.
    if (fields.isEmpty()) return refuse();
    refresh.list = refresh.repaintOnly = true;

    const int known = contacts_.FindContactByUid(line.senderUid);
    // When the table is full, only unknown senders are refused; known ones are still updated.
    if (known < 0 && contacts_.ContactCount() >= kMaxContacts) return refuse();
    const int group = contacts_.ChooseGroup(groupName, settings_.ShowGroups, contacts_.GeneralGroupName);
    tContact before;
    const int groupBefore = known >= 0 ? contacts_.GroupOf(known) : -1;
    if (known >= 0) {
        const tContact& c = contacts_.ContactTable[size_t(known)];
        before = c;
        // The same UID arriving from another address while the stored contact is online is treated
        // as a conflict: the line is refused and the contact is left as it was.
        if (c.IP != line.address && IsOnlineStatus(c.Status)) {
            Notice(QStringLiteral("Конфликт UID на ip-адресе ") + FromCp1251(line.address) +
                   QStringLiteral(". Поставьте в известность системного администратора."));
            return refuse();
        }
    }
    const auto placed = contacts_.PlaceContact(line.senderUid, name, group, line.address);
    const int index = placed.index;
    // A changed name needs a full list rebuild; otherwise the list is not refreshed unless the
    // status changes below.
    if (placed.nameChanged)
        refresh.repaintOnly = false;
    else
        refresh.list = false;
    refresh.window = line.senderUid;

    tContact& c = contacts_.ContactTable[size_t(index)];
    c.CompName = ArrivalText(NextField(fields));
    c.NetGroup = ArrivalText(NextField(fields));
    const auto sex = ParseInt32(NextField(fields));
    const auto relay = ParseInt32(NextField(fields));
    if (!sex || !relay) return refuse();
    c.IsMale = *sex != 0;
    c.AllowInternet = *relay != 0;
    // A new contact or a change of what the file keeps is written soon; one
    // write serves a whole burst of arrivals.
    if (known < 0 || placed.nameChanged || groupBefore != group || before.IP != c.IP || before.CompName != c.CompName ||
        before.NetGroup != c.NetGroup || before.IsMale != c.IsMale)
        contacts_.File().SaveSoon();

    const auto state = StatusFromName(NextField(fields));
    // An unknown status name is stored as kUnknownStatus rather than refusing the line.
    const auto status = state ? *state : static_cast<tStatusesOnline>(kUnknownStatus);
    if (status != c.Status) {
        // The arrival sound plays only when the contact was Offline or OffComp before.
        if (c.Status == tStatusesOnline::Offline || c.Status == tStatusesOnline::OffComp) PresenceSound(index, true);
        contacts_.SetStatus(index, status);
        refresh.list = true;
    }

    const auto picture = ParseInt32(NextField(fields));
    if (!picture) return refuse();
    // Two bytes are packed in one number: 0x0203 gives xStatus1 2 and xStatus2 3, and higher bits
    // are dropped.
    c.xStatus1 = uint8_t(*picture >> 8);
    c.xStatus2 = uint8_t(*picture);

    if (fields.isEmpty()) return refuse();
    c.Phrase1 = DecodeBase64(NextField(fields));
    c.Phrase2 = DecodeBase64(NextField(fields));
    // A year before 2000 counts as unset, so repeated arrivals keep the first online time.
    if (YearOf(c.OnlineSince) < 2000) c.OnlineSince = ToDateTime(now);
    // Both stamps get the current minute, so MinutesSince in RefreshContactsAfterPing treats the
    // contact as fresh.
    c.LineMinute = c.SeenMinute = uint16_t(now.time().minute());
    c.Deleted = false;
    ContactNoticeAndSound(index, true);
    return result;
}

tHandled tPresence::ReceiveIamActive(const tReceived& line)
{
    // A line from an unknown contact is ignored; an unparsable idle count is stored as 0.
    if (line.contact < 0) return {};
    QByteArray fields = line.fields;
    contacts_.ContactTable[size_t(line.contact)].IdleMinutes = ParseInt32(NextField(fields)).value_or(0);
    return {};
}

}  // namespace kestrava
