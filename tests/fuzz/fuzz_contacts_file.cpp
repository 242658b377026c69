// The contacts-file reader on arbitrary bytes, grouped and single. Besides not
// crashing, for any file:
// - the table keeps its invariants: unique UIDs, at most 255 groups, every
//   contact in exactly one group;
// - what the writer makes of it is already normal: reading and writing it
//   again gives the same bytes.
#include "contacts/ContactsFileText.h"

#include <cstdint>
#include <cstdlib>
#include <set>

using namespace kestrava;

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

void CheckInvariants(const tContactTable& table)
{
    Require(table.GroupTable.size() <= size_t(kMaxGroups));
    std::set<int32_t> uids;
    std::vector<int> seen(size_t(table.ContactCount()), 0);
    for (const tContact& c : table.ContactTable) Require(uids.insert(c.UID).second);
    for (size_t g = 0; g < size_t(kMaxGroups); ++g)
        for (int index : table.GroupMatrix[g]) {
            Require(g < table.GroupTable.size() && index >= 0 && index < table.ContactCount());
            ++seen[size_t(index)];
        }
    for (int count : seen) Require(count == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool showGroups : {true, false}) {
        tContactsReadOptions options;
        options.ownUid = 10000001;
        options.showGroups = showGroups;
        options.prune = size % 2 == 1;
        options.now = QDateTime(QDate(2026, 3, 10), QTime(10, 20));
        tContactTable table;
        ReadContactsText(text, table, options);
        CheckInvariants(table);

        const QByteArray written = WriteContactsText(table, showGroups);
        tContactTable again;
        const auto reread = ReadContactsText(written, again, options);
        Require(reread.ok);
        CheckInvariants(again);
        Require(WriteContactsText(again, showGroups) == written);
    }
    return 0;
}
