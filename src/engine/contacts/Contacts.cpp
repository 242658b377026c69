#include "contacts/Contacts.h"

namespace kestrava {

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
