#include "contacts/Contacts.h"

#include "app/DepartureSequence.h"
#include "app/Frontend.h"
#include "app/LoginSequence.h"

namespace kestrava {

tContacts::tContacts(const tFolders& folders, int32_t ownUid, tSettings& settings, const tClock& clock,
                     tFrontend& frontend, tErrorLog& errorLog, tLoginSequence& login, tDepartureSequence& departure,
                     QObject* parent)
    : QObject(parent), list_(*this, &errorLog), file_(list_, folders, ownUid, settings, clock, frontend)
{
    // Whoever shows the list hears of each rebuild and repaint once the
    // requests of an event-loop turn were merged.
    connect(&list_, &tContactList::rowsRebuilt, this, [&frontend] { frontend.RebuildContactList(); });
    connect(&list_, &tContactList::repaintRequested, this, [&frontend] { frontend.RepaintContactList(); });
    connect(&file_, &tContactsFile::vanished, this, [&frontend](int32_t uid) { frontend.ContactVanished(uid); });

    login.Add(tLoginStage::ReadContacts, [this] {
        file_.SetGeneralGroupName(GeneralGroupName);
        file_.LoadAtLogin();
    });
    // After the listener stopped, so that no arrival follows the write.
    departure.Add(tDepartureStage::SavePostponed, [this](const tDepartureContext&) { file_.SaveAtExit(); });
}

void tContacts::SetStatus(int index, tStatusesOnline status)
{
    tContact& c = ContactTable[size_t(index)];
    if (c.Status == status) return;
    c.Status = status;
    emit contactChanged(c.UID, status, c.IP);
}

QByteArray tContacts::GroupListLine() const
{
    QByteArray line;
    for (const tGroup& group : GroupTable) line += group.GroupName + ':';
    return line;
}

}  // namespace kestrava
