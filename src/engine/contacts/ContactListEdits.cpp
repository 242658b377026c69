/*
 * Applies the user's edits to the contact table: nicks, expanded groups, and the order of groups
 * and members. Each function checks its input, changes the table, and then calls Changed, which
 * rebuilds the rows and saves the file. A refused or invalid edit changes neither.
 */
#include "contacts/ContactListEdits.h"

#include "base/Cp1251.h"
#include "contacts/ContactDrag.h"

#include <algorithm>

namespace kestrava {

namespace {

void Changed(tContactList& list, tContactsFile& file)
{
    // The rows are rebuilt before saving, so the list matches the table even if the save fails.
    list.RebuildContactList();
    file.SaveOrWarn();
}

tRenameOutcome Refused(const QString& text)
{
    return {tRenameOutcome::tKind::Refused, text};
}

bool IsProgramTitle(const QString& text, const QString& programTitle)
{
    // An empty title never matches; both sides are trimmed before comparing.
    return !programTitle.trimmed().isEmpty() && text.trimmed() == programTitle.trimmed();
}

}  // namespace

QByteArray NickFromText(const QString& text)
{
    // The text is converted to CP1251, then cut to kMaxFileField bytes. It is trimmed again
    // because the cut can leave a trailing blank.
    QByteArray nick = ToCp1251(text.trimmed());
    for (char& ch : nick)
        if (static_cast<unsigned char>(ch) < 32) ch = ' ';
    return nick.left(kMaxFileField).trimmed();
}

tRenameOutcome RenameContact(tContactList& list, tContactsFile& file, int32_t uid, const QString& text,
                             const QString& programTitle)
{
    tContactTable& table = list.Table();
    const int index = table.FindContactByUid(uid);
    // A default outcome is Gone.
    if (index < 0) return {};
    const QByteArray nick = NickFromText(text);
    // The title check uses the original text, so a title that does not survive CP1251 conversion
    // is still refused.
    if (IsProgramTitle(text, programTitle)) return Refused(kRenameToTitleText);
    // An empty nick skips the duplicate check, so any number of contacts may have their nicks
    // cleared.
    if (!nick.isEmpty())
        for (int i = 0; i < table.ContactCount(); ++i)
            if (i != index && table.ContactTable[size_t(i)].Nick == nick)
                return Refused(QStringLiteral("Таким псевдонимом уже назван\r\nконтакт '") +
                               FromCp1251(table.ContactTable[size_t(i)].Name) + u'\'');
    table.ContactTable[size_t(index)].Nick = nick;
    Changed(list, file);
    return {tRenameOutcome::tKind::Renamed, {}};
}

tRenameOutcome RenameGroup(tContactList& list, tContactsFile& file, const QByteArray& groupName, const QString& text,
                           const QString& programTitle)
{
    tContactTable& table = list.Table();
    // The group is found by name, not by index, so a rename finds its group even after the groups
    // have been reordered.
    const int group = FindGroupByName(table, groupName);
    if (group < 0) return {};
    const QByteArray nick = NickFromText(text);
    if (IsProgramTitle(text, programTitle)) return Refused(kRenameToTitleText);
    if (!nick.isEmpty())
        for (int g = 0; g < int(table.GroupTable.size()); ++g)
            if (g != group && table.GroupTable[size_t(g)].GroupNick == nick)
                return Refused(QStringLiteral("Таким псевдонимом уже названа\r\nгруппа '") +
                               FromCp1251(table.GroupTable[size_t(g)].GroupName) + u'\'');
    table.GroupTable[size_t(group)].GroupNick = nick;
    Changed(list, file);
    return {tRenameOutcome::tKind::Renamed, {}};
}

bool SetGroupExpanded(tContactList& list, tContactsFile& file, int group, bool expanded)
{
    tContactTable& table = list.Table();
    if (group < 0 || group >= int(table.GroupTable.size())) return false;
    table.GroupTable[size_t(group)].Expanded = expanded;
    Changed(list, file);
    return true;
}

bool ToggleGroup(tContactList& list, tContactsFile& file, const QByteArray& groupName)
{
    const int group = FindGroupByName(list.Table(), groupName);
    return group >= 0 && SetGroupExpanded(list, file, group, !list.Table().GroupTable[size_t(group)].Expanded);
}

void SetAllGroupsExpanded(tContactList& list, tContactsFile& file, bool expanded)
{
    for (tGroup& group : list.Table().GroupTable) group.Expanded = expanded;
    // Collapsing every group selects row 0, or nothing if the list is empty.
    if (!expanded) list.SelectRow(0);
    Changed(list, file);
}

bool DropOnList(tContactList& list, tContactsFile& file, int dragged, int over)
{
    // DropRow maps -1 (below the last row) to the last row before the drop is tried.
    const int target = DropRow(over, list.RowCount());
    if (!DropRowOnRow(list.Table(), dragged, target)) return false;
    list.SelectRow(target);
    Changed(list, file);
    return true;
}

bool MoveContactBy(tContactList& list, tContactsFile& file, int32_t uid, int places)
{
    tContactTable& table = list.Table();
    const int index = table.FindContactByUid(uid);
    const int group = table.GroupOf(index);
    if (index < 0 || group < 0) return false;
    const auto& members = table.GroupMatrix[size_t(group)];
    // The contact's place in its member list is found by searching; if it is missing, from equals
    // the member count and MoveMember refuses.
    const int from = int(std::find(members.begin(), members.end(), index) - members.begin());
    // A target outside the list fails: for example, place 0 moved by -1 returns false and nothing
    // is saved.
    if (!MoveMember(table, group, from, from + places)) return false;
    Changed(list, file);
    return true;
}

bool MoveGroupTo(tContactList& list, tContactsFile& file, int from, int to)
{
    if (!MoveGroup(list.Table(), from, to)) return false;
    Changed(list, file);
    return true;
}

}  // namespace kestrava
