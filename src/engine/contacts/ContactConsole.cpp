/*
 * Turns console lines into contact-list commands and reports each result as tab-separated event
 * lines through print_. Command splits the line into words and picks a branch by the lower-cased
 * verb and the word count. Each branch calls the list edits or a tContactsFile method and prints
 * "error ..." on failure. Groups, Rows and Find print one line per item and close with "end". The
 * constructor forwards the file's saved, deleted, pruned and vanished signals as event lines.
 * ContactsListing and DialogEvent build lines for callers outside this class.
 */
#include "contacts/ContactConsole.h"

#include "base/ConsoleEscape.h"
#include "base/Cp1251.h"
#include "contacts/ContactListEdits.h"
#include "contacts/ContactSearch.h"

#include <optional>

namespace kestrava {

namespace {

std::optional<int> Number(const QString& word)
{
    // The ok flag tells a real 0 apart from a failed parse, so "12x" gives nullopt rather than 0.
    bool ok = false;
    const int value = word.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<tSearchField> SearchField(const QString& word)
{
    // Matching ignores case, so "Name" and "UID" also work; an unknown word gives nullopt and Find
    // prints its usage line.
    static const std::pair<const char*, tSearchField> kFields[] = {
        {"name", tSearchField::NickName}, {"appointment", tSearchField::Appointment}, {"phone", tSearchField::Phone},
        {"ip", tSearchField::IP},         {"netgroup", tSearchField::NetGroup},       {"uid", tSearchField::UID},
    };
    for (const auto& [name, field] : kFields)
        if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return field;
    return std::nullopt;
}

// A name from the wire or a file as one console field: tabs and breaks in it
// can neither split the line nor shift the fields after it.
QString Field(const QByteArray& text)
{
    // Names are kept as CP1251 bytes, so they are converted to Unicode before being escaped.
    return ConsoleEscape(FromCp1251(text));
}

QString DateText(tDateTime value)
{
    // kNoDate prints as "-" so the last column is never empty and the tab count of the line stays
    // fixed.
    return value == kNoDate ? QStringLiteral("-") : FromDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

tContactConsole::tContactConsole(tContactList& list, tContactsFile& file, tFrontend& frontend, QString programTitle,
                                 tPrint print, tSendWelcome sendWelcome, QObject* parent)
    : QObject(parent),
      list_(list),
      file_(file),
      frontend_(frontend),
      programTitle_(std::move(programTitle)),
      print_(std::move(print)),
      sendWelcome_(std::move(sendWelcome))
{
    // With this as the context object, Qt drops these connections when the console is destroyed,
    // so no lambda runs on a dead print_.
    connect(&file_, &tContactsFile::saved, this,
            [this](const QString& path) { print_(QStringLiteral("saved ") + ConsoleEscape(path)); });
    connect(&file_, &tContactsFile::deleted, this,
            [this](int32_t uid) { print_(QStringLiteral("deleted %1").arg(uid)); });
    connect(&file_, &tContactsFile::pruned, this,
            [this](int32_t uid) { print_(QStringLiteral("pruned %1").arg(uid)); });
    connect(&file_, &tContactsFile::vanished, this,
            [this](int32_t uid) { print_(QStringLiteral("vanished %1").arg(uid)); });
}

void tContactConsole::Refusal(const QString& text)
{
    // A refusal is shown as a warning message box through the frontend, not as an "error" line.
    frontend_.MessageDialog(text, tDialogKind::Warning, mbOK);
}

bool tContactConsole::Command(const QString& line)
{
    // Skipping empty parts lets repeated blanks through without empty words, so words.size() gives
    // the real argument count each branch checks.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return false;
    const QString verb = words[0].toLower();
    // The text after the first `count` words, blanks inside kept.
    auto rest = [&line](int count) { return line.section(u' ', count, -1, QString::SectionSkipEmpty); };
    auto error = [this](const QString& text) { print_(QStringLiteral("error ") + text); };
    tContactTable& table = list_.Table();

    if (verb == QLatin1String("save") && words.size() == 1) {
        if (!file_.SaveContacts()) error(QStringLiteral("save: ") + file_.LastWriteError());
    } else if (verb == QLatin1String("reload") && words.size() == 1) {
        // The "reloaded" line is printed even after an error, with the counts the table has at
        // that point.
        const auto result = file_.ReloadContacts(false);
        if (!result.done) error(QStringLiteral("reload: another reload runs"));
        if (!result.readOk) error(QStringLiteral("reload: part of the file could not be read"));
        print_(QStringLiteral("reloaded %1 %2").arg(table.ContactCount()).arg(table.GroupTable.size()));
    } else if (verb == QLatin1String("groups") && words.size() == 1) {
        Groups();
    } else if (verb == QLatin1String("rows") && words.size() == 1) {
        Rows();
    } else if ((verb == QLatin1String("rename") || verb == QLatin1String("renamegroup")) && words.size() >= 2) {
        // The number is a UID for rename and a group index for renamegroup; if it does not parse,
        // the usage line is printed.
        const auto number = Number(words[1]);
        if (!number) {
            error(QStringLiteral("%1 NUMBER NICK").arg(verb));
            return true;
        }
        const bool group = verb == QLatin1String("renamegroup");
        // The index is checked here because the group's name is read from GroupTable before
        // RenameGroup runs. RenameGroup then finds the group by that name.
        if (group && (*number < 0 || *number >= int(table.GroupTable.size()))) {
            error(QStringLiteral("no group %1").arg(*number));
            return true;
        }
        const tRenameOutcome outcome =
            group ? RenameGroup(list_, file_, table.GroupTable[size_t(*number)].GroupName, rest(2), programTitle_)
                  : RenameContact(list_, file_, *number, rest(2), programTitle_);
        // A successful rename prints nothing here.
        if (outcome.kind == tRenameOutcome::tKind::Refused) Refusal(outcome.refusal);
        if (outcome.kind == tRenameOutcome::tKind::Gone) error(QStringLiteral("no contact %1").arg(*number));
    } else if (verb == QLatin1String("delete") && words.size() == 2) {
        const auto uid = Number(words[1]);
        // An unparsable UID is treated as NotFound, so it produces the same "no contact" line.
        switch (uid ? file_.DeleteContact(*uid) : tContactsFile::tDeleteOutcome::NotFound) {
            case tContactsFile::tDeleteOutcome::NotFound:
                error(QStringLiteral("no contact ") + words[1]);
                break;
            case tContactsFile::tDeleteOutcome::Busy:
                error(QStringLiteral("delete: a reload runs"));
                break;
            // A refused delete has already shown its own message box, so no error line is printed.
            default:  // deleted, or refused with a message box
                break;
        }
    } else if ((verb == QLatin1String("collapse") || verb == QLatin1String("expand")) && words.size() == 2) {
        const auto group = Number(words[1]);
        // SetGroupExpanded returns false for an index outside GroupTable, which gives the same
        // error line as an unparsable number.
        if (!group || !SetGroupExpanded(list_, file_, *group, verb == QLatin1String("expand")))
            error(QStringLiteral("no group ") + words[1]);
    } else if (verb == QLatin1String("move") && words.size() == 3) {
        const auto uid = Number(words[1]), places = Number(words[2]);
        // MoveContactBy returns false for an unknown UID, a contact outside any group, or a target
        // place outside the member list.
        if (!uid || !places || !MoveContactBy(list_, file_, *uid, *places))
            error(QStringLiteral("move UID PLACES: no such contact or place within its group"));
    } else if (verb == QLatin1String("movegroup") && words.size() == 3) {
        const auto from = Number(words[1]), to = Number(words[2]);
        if (!from || !to || !MoveGroupTo(list_, file_, *from, *to))
            error(QStringLiteral("movegroup FROM TO: no such groups"));
    } else if (verb == QLatin1String("showgroups") && words.size() == 2 &&
               (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
        // A switch only happens when the requested state differs from ShowGroups. Asking for the
        // current state does nothing and prints no error.
        if ((words[1] == QLatin1String("on")) != file_.Settings().ShowGroups &&
            !file_.SwitchShowGroups(sendWelcome_).done)
            error(QStringLiteral("showgroups: a reload runs"));
    } else if (verb == QLatin1String("find") && words.size() >= 3) {
        // The condition words.size() >= 3 ensures the key is not empty; a key may contain blanks.
        Find(words[1], rest(2));
    } else {
        // An unknown verb or a wrong word count (for example "save now") returns false, leaving
        // the line to other handlers.
        return false;
    }
    return true;
}

void tContactConsole::Groups()
{
    const tContactTable& table = list_.Table();
    // GroupTable and GroupMatrix are parallel by index, so the member count for group g comes from
    // GroupMatrix[g].
    for (int g = 0; g < int(table.GroupTable.size()); ++g) {
        const tGroup& group = table.GroupTable[size_t(g)];
        print_(QStringLiteral("group %1\t%2\t%3\t%4\t%5")
                   .arg(g)
                   .arg(Field(group.GroupName), Field(group.GroupNick))
                   .arg(group.Expanded ? 1 : 0)
                   .arg(table.GroupMatrix[size_t(g)].size()));
    }
    print_(QStringLiteral("end"));
}

void tContactConsole::Rows()
{
    const tContactTable& table = list_.Table();
    for (int row = 0; row < list_.RowCount(); ++row) {
        // A ListRows entry is either an encoded group row, decoded with GroupOfRow, or an index
        // into ContactTable.
        const int entry = table.ListRows[size_t(row)];
        if (IsGroupRow(entry))
            print_(QStringLiteral("row %1\tgroup\t%2\t%3")
                       .arg(row)
                       .arg(GroupOfRow(entry))
                       .arg(Field(table.GroupDisplayName(GroupOfRow(entry)))));
        else
            print_(QStringLiteral("row %1\tcontact\t%2\t%3")
                       .arg(row)
                       .arg(table.ContactTable[size_t(entry)].UID)
                       .arg(Field(table.DisplayName(entry))));
    }
    print_(QStringLiteral("end"));
}

void tContactConsole::Find(const QString& field, const QString& key)
{
    const auto chosen = SearchField(field);
    if (!chosen) {
        print_(QStringLiteral("error find FIELD KEY: FIELD is name, appointment, phone, ip, netgroup or uid"));
        return;
    }
    // The found fields are already QStrings, so they are escaped directly without the CP1251
    // conversion in Field.
    for (const tFoundContact& found : FindContacts(list_.Table(), *chosen, SearchKey(key)))
        print_(QStringLiteral("found %1\t%2\t%3\t%4")
                   .arg(found.uid)
                   .arg(ConsoleEscape(found.name), ConsoleEscape(found.nick), ConsoleEscape(found.group)));
    print_(QStringLiteral("end"));
}

QStringList ContactsListing(const tContactTable& table)
{
    QStringList lines;
    // GroupOfEach gives one group index per contact; a negative value leaves the group column
    // empty.
    const std::vector<int> groups = GroupOfEach(table);
    for (int i = 0; i < table.ContactCount(); ++i) {
        const tContact& c = table.ContactTable[size_t(i)];
        const int group = groups[size_t(i)];
        lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                     .arg(c.UID)
                     .arg(QString::fromLatin1(StatusName(c.Status)), QString::fromLatin1(c.IP), Field(c.Name),
                          group >= 0 ? Field(table.GroupTable[size_t(group)].GroupName) : QString(), Field(c.Nick),
                          DateText(c.LastSeen));
    }
    return lines;
}

QString DialogEvent(tDialogKind kind, const QString& text)
{
    // The array is indexed by int(kind), so its order has to follow tDialogKind's values.
    static const char* const kKinds[] = {"warning", "error", "information", "confirmation"};
    QString flat = text;
    // CRLF is replaced before LF so each pair becomes one blank: "a\r\nb" gives "a b", not "a  b".
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(u'\n', u' ');
    return QStringLiteral("dialog ") + QLatin1String(kKinds[int(kind)]) + u' ' + ConsoleEscape(flat);
}

}  // namespace kestrava
