/*
 * Searches the contacts for a key that appears anywhere in one chosen field, with letter case
 * folded. FindContacts upper-cases the key once and gets every contact's group up front with
 * GroupOfEach. It then tests each contact with Matches, which decodes the Windows-1251 bytes to
 * QString before upper-casing, so Cyrillic letters fold too. Each hit carries the decoded name,
 * the nick and the group's display name.
 */
#include "contacts/ContactSearch.h"

#include "base/Cp1251.h"
#include "contacts/ContactRows.h"

namespace kestrava {

namespace {

bool Holds(const QByteArray& value, const QString& upperKey)
{
    return FromCp1251(value).toUpper().contains(upperKey);
}

bool Matches(const tContact& c, tSearchField field, const QString& upperKey)
{
    switch (field) {
        case tSearchField::NickName:
            return Holds(c.Name, upperKey) || Holds(c.Nick, upperKey);
        case tSearchField::Appointment:
            return Holds(c.Appointment, upperKey);
        case tSearchField::Phone:
            return Holds(c.Phone, upperKey);
        case tSearchField::IP:
            return Holds(c.IP, upperKey);
        case tSearchField::NetGroup:
            return Holds(c.NetGroup, upperKey);
        case tSearchField::UID:
            // The UID is compared as its decimal digits, so the key "12" finds UID 51234.
            return QString::number(c.UID).contains(upperKey);
    }
    // This is reached only for a value outside the enum.
    return false;
}

}  // namespace

QString SearchKey(const QString& text)
{
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ') ++blanks;
    return text.mid(blanks);
}

std::vector<tFoundContact> FindContacts(const tContactTable& table, tSearchField field, const QString& key)
{
    std::vector<tFoundContact> found;
    const QString upperKey = key.toUpper();
    // This check is needed because contains("") would match every contact.
    if (upperKey.isEmpty()) return found;
    // Working out all groups at once saves scanning every member list for each hit.
    const std::vector<int> groups = GroupOfEach(table);
    for (int i = 0; i < table.ContactCount(); ++i) {
        const tContact& c = table.ContactTable[size_t(i)];
        if (!Matches(c, field, upperKey)) continue;
        const int group = groups[size_t(i)];
        found.push_back({c.UID, FromCp1251(c.Name), FromCp1251(c.Nick),
                         group >= 0 ? FromCp1251(table.GroupDisplayName(group)) : QString()});
    }
    return found;
}

}  // namespace kestrava
