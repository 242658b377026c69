#include "messaging/HistoryDuties.h"

#include "app/DepartureSequence.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "messaging/History.h"
#include "presence/Supervisor.h"

namespace kestrava {

namespace {

constexpr int kErrorWriting = 8;

}  // namespace

void AttachHistory(tHistory& history, tContacts& contacts, tSupervisor& supervisor, tDepartureSequence& departure)
{
    history.SetNameOf([&contacts](int32_t uid) {
        const int index = contacts.FindContactByUid(uid);
        return index < 0 ? QString() : FromCp1251(contacts.ContactTable[size_t(index)].Name);
    });
    supervisor.AddDuty(
        tTickStage::History, [&history] { history.FlushHistoryStep(); }, kErrorWriting);
    // Once the listener has stopped nothing more is queued; a message already
    // acknowledged to its sender is written before the queue goes.
    departure.Add(tDepartureStage::SavePostponed, [&history](const tDepartureContext&) { history.FlushAtExit(); });
    contacts.File().SetStoredFilesRemover([&history](int32_t uid) { history.DeleteContactFiles(uid); });
}

}  // namespace kestrava
