#pragma once
#include "contacts/ContactList.h"
#include "contacts/ContactTable.h"
#include "contacts/ContactsFile.h"

#include <QObject>

namespace kestrava {

class tDepartureSequence;
class tErrorLog;
class tLoginSequence;

// The session's contacts: the contact and group tables, the list's rows and
// the contacts file, and what the list view shares with the handlers (the
// general group's name, the selected contact). Every change of a contact's
// state goes through SetStatus, so that whoever shows contacts hears of it.
// The file is read at login and written at exit. Main thread only.
class tContacts : public QObject, public tContactTable {
    Q_OBJECT

public:
    tContacts(const tFolders& folders, int32_t ownUid, tSettings& settings, const tClock& clock, tFrontend& frontend,
              tErrorLog& errorLog, tLoginSequence& login, tDepartureSequence& departure, QObject* parent = nullptr);

    tContactList& List() { return list_; }
    tContactsFile& File() { return file_; }

    // The group of contacts that announce none, in the language's words.
    QByteArray GeneralGroupName = "General";

    // The contact selected in the contact list (-1: none); its arrival and
    // departure sounds play.
    int SelectedContact() const { return FindContactByUid(list_.SelectedUid()); }

    void SetStatus(int index, tStatusesOnline status);
    // Every group name followed by ":", in table order: the plain answer
    // to a group-list request.
    QByteArray GroupListLine() const;

signals:
    // A contact was added or its state changed.
    void contactChanged(int32_t uid, tStatusesOnline status, const QByteArray& address);

private:
    tContactList list_;
    tContactsFile file_;
};

}  // namespace kestrava
