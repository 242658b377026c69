#include "messaging/HistoryDuties.h"

#include "app/DepartureSequence.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "messaging/History.h"

namespace kestrava {

void AttachHistory(tHistory& history, tContacts& contacts, tDepartureSequence& departure)
{
    history.SetNameOf([&contacts](int32_t uid) {
        const int index = contacts.FindContactByUid(uid);
        return index < 0 ? QString() : FromCp1251(contacts.ContactTable[size_t(index)].Name);
    });
    // The session is made at login: the files a crash left are mended by the
    // writer meanwhile, the start does not wait for them.
    history.StartWriter();
    // Once the listener has stopped nothing more arrives; own messages and
    // service records still queued are written before the queue goes.
    departure.Add(tDepartureStage::SavePostponed, [&history](const tDepartureContext&) { history.FlushAtExit(); });
    contacts.File().SetStoredFilesRemover([&history](int32_t uid) { history.DeleteContactFiles(uid); });
}

}  // namespace kestrava
