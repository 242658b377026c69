#pragma once
#include "contacts/ContactTable.h"

#include <QString>
#include <vector>

namespace kestrava {

// The field the contact search looks in.
enum class tSearchField : uint8_t { NickName, Appointment, Phone, IP, NetGroup, UID };

struct tFoundContact {
    int32_t uid = 0;
    QString name;
    QString nick;
    QString group;  // the group's display name
};

// The search text as the window keeps it: without leading blanks.
QString SearchKey(const QString& text);

// Contacts, in table order, whose field holds the key anywhere, letter case
// folded (Cyrillic too). For the name the nick is tried when the name does
// not match. An empty key finds nobody.
std::vector<tFoundContact> FindContacts(const tContactTable& table, tSearchField field, const QString& key);

}  // namespace kestrava
