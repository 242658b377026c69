#pragma once
#include "contacts/ContactTable.h"

#include <QDate>
#include <array>
#include <functional>

namespace kestrava {

// Indices of the status icon list that the rows use besides the states 0..7.
inline constexpr int kIconUnread = 8;
inline constexpr int kIconGroupExpanded = 11;
inline constexpr int kIconGroupCollapsed = 12;
inline constexpr int kIconBlank = 13;
// Extended-status picture 0 is the birthday mark.
inline constexpr int kBirthdayPicture = 0;
// Width of one icon cell of a row.
inline constexpr int kRowIconStep = 19;

// A flash timer: whether it runs and whether it is in the phase that shows
// the message picture (the other phase shows the blank).
struct tFlashPhase {
    bool running = false;
    bool messagePhase = false;
};

// The part of a contact's message window the list draws.
struct tWindowMarks {
    bool unread = false;
    tFlashPhase flash;
};

// What a row's look depends on besides the table.
struct tRowLookInputs {
    QDate today;
    // The list font's height as a negative pixel size (-11 for 8 points).
    int fontHeight = -11;
    // Pictures of the extended-status list: 0 is the birthday, 1..count-1
    // the states a peer may announce; other numbers have no picture.
    int extendedPictureCount = 48;
    tFlashPhase mainFlash;
    // The marks of a contact's message window; none when unset.
    std::function<tWindowMarks(int32_t uid)> windowMarks;
};

// Where the parts of a row go, relative to the row's top left corner.
struct tRowLook {
    bool group = false;
    int icon = -1;  // index in the status icon list; -1 draws none
    int iconX = 0, iconY = 2;
    int textX = 0, textY = 0;
    bool birthday = false;
    // Extended-status pictures after the birthday mark, left to right.
    int pictureCount = 0;
    std::array<int, 2> pictures{};
    std::array<int, 2> pictureX{};
    int birthdayX = 0;
};

// The birthday mark: same day and month as today, and a year within 80 of
// the current one, or 2400, which stands for a birthday given without a year.
bool BirthdayToday(tDateTime birthday, const QDate& today);

tRowLook RowLook(const tContactTable& table, int row, const tRowLookInputs& inputs);

}  // namespace kestrava
