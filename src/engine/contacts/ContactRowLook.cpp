/*
 * Works out where each part of one contact-list row is drawn. RowLook reads the row's entry from
 * ListRows, where a negative entry is a group header and any other entry is a contact index. A
 * group row gets the expanded or collapsed icon, and a collapsed group with unread messages blinks
 * with the main flash timer. A contact row gets its status or unread icon from ContactIcon, then
 * the birthday mark and up to two extended-status pictures. The text moves right by one icon cell
 * for each mark shown.
 */
#include "contacts/ContactRowLook.h"

#include "contacts/ContactRows.h"

#include <cstdlib>

namespace kestrava {

namespace {

int FlashingIcon(const tFlashPhase& flash, int icon)
{
    // The two phases alternate between the given icon and kIconBlank, which makes the icon blink
    // while the timer runs.
    return flash.messagePhase ? icon : kIconBlank;
}

int ContactIcon(const tContact& c, const tRowLookInputs& inputs)
{
    // Any status past OffComp becomes -1, which draws no icon.
    const int status = int(c.Status) <= int(tStatusesOnline::OffComp) ? int(c.Status) : -1;
    if (!inputs.windowMarks) return status;
    const tWindowMarks marks = inputs.windowMarks(c.UID);
    if (!marks.unread) return status;
    // The main flash wins over the window's own flash. An unread contact shows its plain status
    // when neither timer runs.
    if (inputs.mainFlash.running) return FlashingIcon(inputs.mainFlash, kIconUnread);
    if (marks.flash.running) return FlashingIcon(marks.flash, kIconUnread);
    return status;
}

}  // namespace

bool BirthdayToday(tDateTime birthday, const QDate& today)
{
    if (birthday == kNoDate) return false;
    const QDate date = FromDateTime(birthday).date();
    if (date.day() != today.day() || date.month() != today.month()) return false;
    // With today in 2024, a year of 1950 differs by 74 and gets the mark, while 1900 differs by
    // 124 and does not.
    return std::abs(date.year() - today.year()) < 80 || date.year() == 2400;
}

tRowLook RowLook(const tContactTable& table, int row, const tRowLookInputs& inputs)
{
    tRowLook look;
    // The font height is negative, so -11 gives (−11 + 17) / 2 = 3.
    look.textY = (inputs.fontHeight + 17) / 2;
    // A row out of range gets the default look with icon -1, so nothing but textY is set.
    if (row < 0 || row >= int(table.ListRows.size())) return look;
    const int entry = table.ListRows[size_t(row)];
    if (IsGroupRow(entry)) {
        look.group = true;
        look.iconX = 3;
        look.textX = 21;
        const int g = GroupOfRow(entry);
        // A stale group entry keeps group set but leaves icon -1.
        if (g >= int(table.GroupTable.size())) return look;
        const tGroup& group = table.GroupTable[size_t(g)];
        look.icon = group.Expanded ? kIconGroupExpanded : kIconGroupCollapsed;
        if (!group.Expanded && group.HasUnread && inputs.mainFlash.running)
            look.icon = FlashingIcon(inputs.mainFlash, look.icon);
        return look;
    }
    if (entry >= table.ContactCount()) return look;
    const tContact& c = table.ContactTable[size_t(entry)];
    look.iconX = 21;
    look.icon = ContactIcon(c, inputs);
    look.birthday = BirthdayToday(c.Birthday, inputs.today);
    // birthdayX is set even when no mark shows: 21 + 19 = 40.
    look.birthdayX = look.iconX + kRowIconStep;
    // A number without a picture, or sent while the contact is not on-line,
    // takes no place.
    if (IsOnlineStatus(c.Status))
        for (const uint8_t picture : {c.xStatus1, c.xStatus2})
            if (picture > 0 && picture < inputs.extendedPictureCount) {
                // The leading 1 skips the status cell. With the birthday shown, the first picture
                // sits at 21 + 19 * 2 = 59; without it, the picture sits at 40, the birthday's
                // cell.
                look.pictureX[size_t(look.pictureCount)] =
                    look.iconX + kRowIconStep * (1 + int(look.birthday) + look.pictureCount);
                look.pictures[size_t(look.pictureCount++)] = picture;
            }
    // With no marks the text sits at 41. With the birthday and two pictures it sits at 41 + 19 * 3
    // = 98.
    look.textX = 41 + kRowIconStep * (int(look.birthday) + look.pictureCount);
    return look;
}

}  // namespace kestrava
