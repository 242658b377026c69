#pragma once
#include "contacts/ContactTable.h"

#include <QObject>

namespace kestrava {

// The session's contacts: the contact and group tables, and what the list
// view shares with the handlers (the general group's name, the selected
// contact). Every change of a contact's state goes through SetStatus, so
// that whoever shows contacts hears of it. Main thread only.
class tContacts : public QObject, public tContactTable {
    Q_OBJECT

public:
    using QObject::QObject;

    // The group of contacts that announce none, in the language's words.
    QByteArray GeneralGroupName = "General";
    // The contact selected in the contact list (-1: none); its arrival and
    // departure sounds play.
    int SelectedContact = -1;

    void SetStatus(int index, tStatusesOnline status);
    // Every group name followed by ":", in table order: the plain answer
    // to a group-list request.
    QByteArray GroupListLine() const;

signals:
    // A contact was added or its state changed.
    void contactChanged(int32_t uid, tStatusesOnline status, const QByteArray& address);
};

}  // namespace kestrava
