#pragma once
#include "contacts/ContactTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <vector>

namespace kestrava {

// The contacts file as text: blocks of a group header line ("name,1[,nick]")
// followed by contact lines ("uid,name,sex,computer,ip,workgroup,birthday,
// lastseen[,nick]"), blocks separated by one empty line, Windows-1251 with
// CR LF. Fields are not quoted: only the last field of a line may hold commas.

// How a file is read into the table.
struct tContactsReadOptions {
    int32_t ownUid = 0;
    bool showGroups = true;
    bool showSelf = false;
    QByteArray generalGroupName = "General";
    // Leave out contacts not seen for more than autoDeleteAfterDays days.
    bool prune = false;
    int autoDeleteAfterDays = 30;
    QDateTime now;
};

struct tContactsReadResult {
    // False when a line could not be read as a contact (its UID is not a
    // number) or the table was full; the other lines are loaded all the same.
    bool ok = true;
    int unreadableLines = 0;
    // Contacts left out by pruning; their stored files are still there.
    std::vector<int32_t> pruned;
};

// Fills the table, which the caller has cleared, from the file's text.
tContactsReadResult ReadContactsText(QByteArrayView text, tContactTable& table, const tContactsReadOptions& options);

// The file's text for the table. Without grouping only group 0 gets a header
// and every contact follows it. Contacts marked Deleted are left out and
// their UIDs added to *deleted.
QByteArray WriteContactsText(const tContactTable& table, bool showGroups, std::vector<int32_t>* deleted = nullptr);

QByteArray GroupHeaderLine(const tGroup& group);
QByteArray ContactLine(const tContact& contact);

// The longest field the file holds; a reader of the format looks for the next
// comma only within 255 characters.
inline constexpr int kMaxFileField = 254;

// A text as a field of the file: control bytes become blanks, and unless it is
// the last field of its line a comma becomes the low quotation mark 0x82,
// which looks like one; cut to kMaxFileField bytes.
QByteArray FileField(QByteArray text, bool lastField);

// Birthday and last-seen values as the file stores them.
QByteArray PackedDateField(tDateTime value);

}  // namespace kestrava
