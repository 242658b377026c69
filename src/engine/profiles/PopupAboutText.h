#pragma once
#include <QString>
#include <QStringList>

namespace kestrava {

struct tContact;

// The month names of a birthday, genitive: "января" ... "декабря".
QString MonthName(int month);

// "7 марта 1985", "29 февраля" (no year), "н/д" (none).
QString BirthdayDisplay(double birthday);

// The lines of the information pop-up for the contact, in order: name
// panel, phone, birthday, current and last connection, idle time, address,
// computer name, network group, UID, then the first phrase.
QStringList PopupAboutLines(const tContact& contact);

// The idle time: "5 мин", "2 ч 5 мин", "3 дн 2 ч 5 мин", or "н/д" for 0.
QString IdleText(int minutes);

}  // namespace kestrava
