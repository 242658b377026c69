/*
 * Reads and writes the text form of the contact table. The text is blocks separated by empty
 * lines; each block opens with a group header "name,expanded[,nick]" and holds one contact per
 * line "uid,name,sex,computer,address,netgroup,birthday,lastseen[,nick]". ReadContactsText appends
 * groups and contacts to the table in file order; WriteContactsText walks GroupMatrix and emits
 * the same layout, dropping Deleted contacts. FileField keeps written fields free of line breaks
 * and of commas in all but the last field, so each written line splits back into the same fields.
 */
#include "contacts/ContactsFileText.h"

#include "base/Fields.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

namespace {

// Cuts the text up to the next comma off the remainder; without a comma the
// whole remainder is the field.
QByteArrayView NextCommaField(QByteArrayView& rest)
{
    // Example: rest "7,Ann,True" gives "7" and leaves "Ann,True"; rest "Ann" gives "Ann" and
    // leaves an empty view.
    const qsizetype comma = rest.indexOf(',');
    if (comma < 0) {
        const QByteArrayView field = rest;
        rest = {};
        return field;
    }
    const QByteArrayView field = rest.first(comma);
    rest = rest.sliced(comma + 1);
    return field;
}

std::optional<int32_t> Integer(QByteArrayView text)
{
    return ParseInt32(text.toByteArray());
}

// "True"/"False" in any letter case, or a number; unreadable counts as male.
bool ReadSex(QByteArrayView text)
{
    if (text.compare("true", Qt::CaseInsensitive) == 0) return true;
    if (text.compare("false", Qt::CaseInsensitive) == 0) return false;
    const auto number = Integer(text);
    // Example: "0" reads as false, "2" as true, and "x" as true.
    return number ? *number != 0 : true;
}

tGroup ReadGroupHeader(QByteArrayView line)
{
    tGroup group;
    QByteArrayView rest = line;
    group.GroupName = NextCommaField(rest).toByteArray();
    const QByteArrayView flag = NextCommaField(rest);
    // Only a flag reading exactly 1 expands the group; "0" or text leave it collapsed.
    group.Expanded = Integer(flag) == 1;
    // The nick is the whole remainder, so it may contain commas.
    group.GroupNick = rest.toByteArray();
    return group;
}

void StartGroup(tContactTable& table, const tGroup& group)
{
    // A header without contacts before this one leaves an empty group: its
    // place is taken rather than kept empty.
    if (!table.GroupTable.empty() && table.GroupMatrix[table.GroupTable.size() - 1].empty())
        table.GroupTable.back() = group;
    else
        table.GroupTable.push_back(group);
}

bool LongUnseen(tDateTime lastSeen, const tContactsReadOptions& options)
{
    // "No date" says nothing about absence; a date ahead of the clock neither.
    if (lastSeen == kNoDate) return false;
    // Floor of the whole-day difference. Example: with autoDeleteAfterDays 30, an absence of 30.7
    // days floors to 30 and is kept, 31.2 floors to 31 and is pruned; a future date gives a
    // negative count and is kept.
    const double days = std::floor(ToDateTime(options.now) - lastSeen);
    return days > options.autoDeleteAfterDays;
}

}  // namespace

tContactsReadResult ReadContactsText(QByteArrayView text, tContactTable& table, const tContactsReadOptions& options)
{
    tContactsReadResult result;
    // Every loaded contact is stamped with this minute as SeenMinute.
    const uint16_t minute = uint16_t(options.now.time().minute());
    bool expectHeader = true;
    // One record per line is an upper bound, since header and empty lines count too; capped at
    // kMaxContacts.
    table.Reserve(int(std::min<qsizetype>(text.count('\n') + 1, kMaxContacts)));
    while (!text.isEmpty()) {
        const qsizetype lf = text.indexOf('\n');
        QByteArrayView line = lf < 0 ? text : text.first(lf);
        text = lf < 0 ? QByteArrayView() : text.sliced(lf + 1);
        // Lines written with CRLF lose the CR here.
        if (line.endsWith('\r')) line.chop(1);

        if (line.isEmpty()) {
            // An empty line ends the block; the next non-empty line is read as a header.
            expectHeader = true;
            continue;
        }
        if (expectHeader) {
            expectHeader = false;
            // Grouped mode opens a group per header up to kMaxGroups; single mode keeps only the
            // first header, so later blocks' contacts join that one group, as do the contacts
            // after the last accepted header in grouped mode.
            const bool create =
                options.showGroups ? table.GroupTable.size() < size_t(kMaxGroups) : table.GroupTable.empty();
            if (create) StartGroup(table, ReadGroupHeader(line));
            continue;
        }

        QByteArrayView rest = line;
        const auto uid = Integer(NextCommaField(rest));
        // A line without a readable UID, or one beyond kMaxContacts, is counted and makes the read
        // not ok, but reading continues.
        if (!uid || table.GroupTable.empty() || table.ContactCount() >= kMaxContacts) {
            result.ok = false;
            ++result.unreadableLines;
            continue;
        }
        // A repeated UID keeps its first line; the user's own UID is skipped unless showSelf.
        if (table.ContactExists(*uid) || (*uid == options.ownUid && !options.showSelf)) continue;

        tContact c;
        c.UID = *uid;
        c.Name = NextCommaField(rest).toByteArray();
        c.IsMale = ReadSex(NextCommaField(rest));
        c.CompName = NextCommaField(rest).toByteArray();
        c.IP = NextCommaField(rest).toByteArray();
        c.NetGroup = NextCommaField(rest).toByteArray();
        const auto birthday = Integer(NextCommaField(rest));
        const auto lastSeen = Integer(NextCommaField(rest));
        c.Nick = rest.toByteArray();
        c.Birthday = birthday ? UnpackDateTime(*birthday) : kNoDate;
        // A missing last-seen date becomes now, which counts as zero days absent.
        c.LastSeen = lastSeen ? UnpackDateTime(*lastSeen) : ToDateTime(options.now);
        // Pruned contacts stay out of the table and are reported, so the caller can write the file
        // without them before deleting their files.
        if (options.prune && LongUnseen(c.LastSeen, options)) {
            result.pruned.push_back(c.UID);
            continue;
        }
        // A loaded contact starts as OffComp, with PhrasePending set and no picture checksums
        // known.
        c.Status = tStatusesOnline::OffComp;
        c.SeenMinute = minute;
        c.Selected = false;
        c.PhrasePending = true;
        c.WindowIndex = -1;
        c.MiniPhotoCRC = c.BigPhotoCRC = std::nullopt;
        // Always into the group opened most recently.
        table.AddContact(c, int(table.GroupTable.size()) - 1);
    }

    // A trailing header without contacts is dropped, unless it is the only group.
    if (table.GroupTable.size() > 1 && table.GroupMatrix[table.GroupTable.size() - 1].empty())
        table.GroupTable.pop_back();
    // The single list's one group takes the general name rather than the header read.
    if (!options.showGroups && table.GroupTable.size() == 1)
        table.GroupTable.front().GroupName = options.generalGroupName;
    return result;
}

QByteArray FileField(QByteArray text, bool lastField)
{
    // Long fields are cut to kMaxFileField bytes.
    if (text.size() > kMaxFileField) text.truncate(kMaxFileField);
    // Bytes below 32, CR and LF among them, become spaces so a field cannot break its line; commas
    // become byte 0x82 except in the last field, which the reader takes as the whole rest of the
    // line.
    for (char& ch : text) {
        if (static_cast<unsigned char>(ch) < 32)
            ch = ' ';
        else if (ch == ',' && !lastField)
            ch = '\x82';
    }
    return text;
}

QByteArray PackedDateField(tDateTime value)
{
    // The fields of the value as FromDateTime gives them, without the local
    // QDateTime it would build for each of thousands of lines.
    static const QDate kEpoch(1899, 12, 30);
    // A non-finite value is written as kNoDate.
    if (!std::isfinite(value)) value = kNoDate;
    double days = std::floor(value);
    // The day fraction becomes whole minutes through rounded milliseconds; a fraction within half
    // a millisecond of midnight rounds to 1440 minutes, which moves to minute 0 of the next day.
    qint64 minutes = std::llround((value - days) * 86400000.0) / 60000;
    if (minutes >= 1440) {
        days += 1;
        minutes -= 1440;
    }
    const QDate date = kEpoch.addDays(qint64(days));
    // Layout: year from bit 20, month from bit 16, day from bit 11, hour from bit 6, minute in the
    // low six bits. Example: 10:30 fills the low bits with (10 << 6) | 30 = 670.
    const auto packed = (uint32_t(date.year()) << 20) | (uint32_t(date.month()) << 16) | (uint32_t(date.day()) << 11) |
                        (uint32_t(minutes / 60) << 6) | uint32_t(minutes % 60);
    return QByteArray::number(int32_t(packed));
}

QByteArray GroupHeaderLine(const tGroup& group)
{
    QByteArray line = FileField(group.GroupName, false) + (group.Expanded ? ",1" : ",0");
    // An empty nick is left off, which reads back as an empty remainder.
    if (!group.GroupNick.isEmpty()) line += ',' + FileField(group.GroupNick, true);
    return line;
}

QByteArray ContactLine(const tContact& c)
{
    QByteArray line = QByteArray::number(c.UID);
    line += ',' + FileField(c.Name, false);
    // Written as True/False, which ReadSex reads back.
    line += c.IsMale ? ",True" : ",False";
    line += ',' + FileField(c.CompName, false);
    line += ',' + FileField(c.IP, false);
    line += ',' + FileField(c.NetGroup, false);
    line += ',' + PackedDateField(c.Birthday);
    line += ',' + PackedDateField(c.LastSeen);
    // The nick goes last, as the only field that may keep commas.
    if (!c.Nick.isEmpty()) line += ',' + FileField(c.Nick, true);
    return line;
}

QByteArray WriteContactsText(const tContactTable& table, bool showGroups, std::vector<int32_t>* deleted)
{
    QByteArray out;
    // Rough size guess: 96 bytes per contact and 32 per group.
    out.reserve(table.ContactCount() * 96 + int(table.GroupTable.size()) * 32);
    for (size_t g = 0; g < table.GroupTable.size(); ++g) {
        // In single mode only the first header is written and every group's members follow it, so
        // a reload puts all of them in one group.
        if (showGroups || g == 0) {
            // An empty line separates blocks; none stands before the first.
            if (!out.isEmpty()) out += "\r\n";
            out += GroupHeaderLine(table.GroupTable[g]) + "\r\n";
        }
        for (int index : table.GroupMatrix[g]) {
            const tContact& c = table.ContactTable[size_t(index)];
            // Deleted contacts are skipped and their UIDs handed back for the caller to remove
            // their stored files.
            if (c.Deleted) {
                if (deleted) deleted->push_back(c.UID);
                continue;
            }
            out += ContactLine(c) + "\r\n";
        }
    }
    return out;
}

}  // namespace kestrava
