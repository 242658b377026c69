/*
 * Turns a contact's stored fields into the Russian text lines of its information pop-up. Dates
 * arrive as doubles that FromDateTime turns into QDateTime values. Any value with nothing to show
 * becomes "н/д".
 */
#include "profiles/PopupAboutText.h"

#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "contacts/ContactTable.h"
#include "profiles/ProfileFields.h"

namespace kestrava {

namespace {

const char* const kMonths[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

QString ConnectionText(double when)
{
    const QDateTime moment = FromDateTime(when);
    // Any moment before the year 2000 counts as no connection and shows the placeholder rather
    // than a time.
    if (moment.date().year() < 2000) return QStringLiteral("н/д");
    return moment.toString(QStringLiteral("hh:mm")) + QStringLiteral("  ") +
           moment.toString(QLatin1String(kShortDateFormat));
}

}  // namespace

QString MonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf8(kMonths[month - 1]) : QString();
}

QString BirthdayDisplay(double birthday)
{
    const QDate date = FromDateTime(birthday).date();
    if (!date.isValid() || date.year() == 1899 || date.year() == 3000) return QStringLiteral("н/д");
    QString text = QString::number(date.day()) + u' ' + MonthName(date.month());
    // A birthday stored with kNoBirthYear as its year prints day and month only, as in "29
    // февраля".
    if (date.year() != kNoBirthYear) text += u' ' + QString::number(date.year());
    return text;
}

QString IdleText(int minutes)
{
    if (minutes <= 0) return QStringLiteral("н/д");
    // Each larger unit is prepended only from its threshold on, for example 1505 minutes: 1505 %
    // 60 = 5 min, (1505 / 60) % 24 = 1 h, 1505 / 1440 = 1 day, giving "1 дн 1 ч 5 мин".
    QString text = QString::number(minutes % 60) + QStringLiteral(" мин");
    if (minutes >= 60) text = QString::number((minutes / 60) % 24) + QStringLiteral(" ч ") + text;
    if (minutes >= 1440) text = QString::number(minutes / 1440) + QStringLiteral(" дн ") + text;
    return text;
}

QStringList PopupAboutLines(const tContact& c)
{
    // The IP is read as Latin-1, while the name, phone, computer name, group and phrase are
    // converted from CP1251.
    return {
        QStringLiteral("   ") + FromCp1251(c.Name),
        QStringLiteral("Рабочий телефон:  ") + FromCp1251(c.Phone),
        QStringLiteral("Дата рождения:  ") + BirthdayDisplay(c.Birthday),
        QStringLiteral("Текущее подключение:  ") + ConnectionText(c.OnlineSince),
        QStringLiteral("Последнее подключение:  ") + ConnectionText(c.LastSeen),
        QStringLiteral("Время простоя:  ") + IdleText(c.IdleMinutes),
        QStringLiteral("IP-адрес:  ") + QString::fromLatin1(c.IP),
        QStringLiteral("Имя компьютера:  ") + FromCp1251(c.CompName),
        QStringLiteral("Сетевая группа:  ") + FromCp1251(c.NetGroup),
        QStringLiteral("UID:  ") + QString::number(c.UID),
        FromCp1251(c.Phrase1),
    };
}

}  // namespace kestrava
