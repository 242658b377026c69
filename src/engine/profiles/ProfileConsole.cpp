/*
 * A line-oriented console over the profiles. Command splits a line into a verb and the rest, then
 * prints the own profile, changes one profile field or picture, opens a contact's profile, or
 * prints a contact's about line. Each result or error leaves through print_ as one line. The
 * constructor forwards three tProfiles signals as "about", "picture" and "about-text" lines, so
 * answers from other contacts appear whenever they arrive, not in reply to a command.
 */
#include "profiles/ProfileConsole.h"

#include "base/Clock.h"
#include "base/ConsoleEscape.h"
#include "base/Cp1251.h"
#include "base/Crc32.h"
#include "contacts/Contacts.h"
#include "profiles/Profiles.h"

#include <QFile>

namespace kestrava {

namespace {

// One console field per text: a CR LF or LF line break is "\n".
QString OneLine(const QString& text)
{
    return ConsoleEscape(text, true);
}

QString CrcWord(const std::optional<uint32_t>& crc)
{
    // An empty CRC prints "?" so that the field count of the line stays the same.
    return crc ? QString::number(*crc) : QStringLiteral("?");
}

}  // namespace

tProfileConsole::tProfileConsole(tProfiles& profiles, tContacts& contacts, const tClock& clock, tPrint print,
                                 QObject* parent)
    : QObject(parent), profiles_(profiles), contacts_(contacts), clock_(clock), print_(std::move(print))
{
    // aboutReceived carries only the UID. PrintAbout reads the contact table, so it prints what is
    // stored at that moment.
    connect(&profiles_, &tProfiles::aboutReceived, this, &tProfileConsole::PrintAbout);
    connect(&profiles_, &tProfiles::pictureStored, this,
            [this](int32_t uid, bool big, quint32 crc, const QString& path) {
                print_(QStringLiteral("picture %1 %2 %3 %4")
                           .arg(uid)
                           .arg(big ? "big" : "small")
                           .arg(crc)
                           .arg(ConsoleEscape(path)));
            });
    connect(&profiles_, &tProfiles::aboutText, this, [this](int32_t uid, const QString& text) {
        print_(QStringLiteral("about-text %1 %2").arg(uid).arg(OneLine(text)));
    });
}

void tProfileConsole::PrintAbout(int32_t uid)
{
    const int index = contacts_.FindContactByUid(uid);
    if (index < 0) {
        print_(QStringLiteral("error unknown contact %1").arg(uid));
        return;
    }
    const tContact& c = contacts_.ContactTable[size_t(index)];
    // Five tab-separated fields: appointment, phone, birthday, small and big picture CRC. The
    // texts are converted from CP1251 and flattened to one line.
    print_(QStringLiteral("about %1 ").arg(uid) + OneLine(FromCp1251(c.Appointment)) + u'\t' +
           OneLine(FromCp1251(c.Phone)) + u'\t' + BirthdayText(c.Birthday) + u'\t' + CrcWord(c.MiniPhotoCRC) + u'\t' +
           CrcWord(c.BigPhotoCRC));
}

bool tProfileConsole::Command(const QString& line)
{
    const QString trimmed = line.trimmed();
    // The verb is lowercased, so verbs match in any case. The keys in SetKey are compared
    // case-sensitively.
    const QString verb = trimmed.section(u' ', 0, 0).toLower();
    const QString rest = trimmed.section(u' ', 1).trimmed();
    if (verb == QLatin1String("profile")) {
        if (!rest.isEmpty()) {
            SetKey(rest);
            return true;
        }
        const tOwnAbout about = profiles_.OwnAbout();
        // A picture path is printed only when its file exists; otherwise the field is empty.
        print_(QStringLiteral("profile\tAppointment=") + OneLine(about.appointment) + QStringLiteral("\tPhone=") +
               OneLine(about.phone) + QStringLiteral("\tBirthday=") + BirthdayText(about.birthday) +
               QStringLiteral("\tAbout=") + OneLine(about.aboutSelf) + QStringLiteral("\tSmall=") +
               (QFile::exists(profiles_.OwnSmallPicture()) ? ConsoleEscape(profiles_.OwnSmallPicture()) : QString()) +
               QStringLiteral("\tBig=") +
               (QFile::exists(profiles_.OwnBigPhoto()) ? ConsoleEscape(profiles_.OwnBigPhoto()) : QString()));
        return true;
    }
    if (verb == QLatin1String("picture")) {
        // The first word of the rest selects small or big, lowercased; the remainder, trimmed, is
        // the path or "none".
        SetPicture(rest.section(u' ', 0, 0).toLower(), rest.section(u' ', 1).trimmed());
        return true;
    }
    if (verb == QLatin1String("profile-of") || verb == QLatin1String("about")) {
        bool ok = false;
        // A non-numeric UID fails like an unknown one, with the raw text echoed back.
        const int32_t uid = rest.toInt(&ok);
        if (!ok || contacts_.FindContactByUid(uid) < 0) {
            print_(QStringLiteral("error unknown contact ") + ConsoleEscape(rest));
            return true;
        }
        if (verb == QLatin1String("profile-of")) {
            profiles_.OpenContactProfile(uid);
            print_(QStringLiteral("profile-of %1 small=%2 big=%3")
                       .arg(uid)
                       .arg(ConsoleEscape(profiles_.ContactSmallPicture(uid)),
                            ConsoleEscape(profiles_.ContactBigPhoto(uid))));
        } else {
            PrintAbout(uid);
        }
        return true;
    }
    // An unknown verb returns false; the caller then decides what to do with the line.
    return false;
}

void tProfileConsole::SetKey(const QString& assignment)
{
    // Without '=' the index is -1. left(-1) returns the whole text as the key and the value stays
    // empty, so "profile Phone" clears the phone.
    const qsizetype equals = assignment.indexOf(u'=');
    const QString key = assignment.left(equals).trimmed();
    const QString value = equals < 0 ? QString() : assignment.mid(equals + 1);
    // Starting from the stored profile means only the named field changes when it is saved.
    tOwnAbout about = profiles_.OwnAbout();
    if (key == QLatin1String("Appointment")) {
        about.appointment = value;
    } else if (key == QLatin1String("Phone")) {
        about.phone = value;
    } else if (key == QLatin1String("About")) {
        // A literal backslash-n typed on the console becomes a CR LF line break in the stored
        // text.
        about.aboutSelf = QString(value).replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    } else if (key == QLatin1String("Birthday")) {
        // The current year is passed along with the text; a date the parser rejects leaves the
        // profile unsaved.
        const std::optional<int32_t> birthday = ParseBirthdayText(value, clock_.Now().date().year());
        if (!birthday) {
            print_(QStringLiteral("error Несуществующая дата. Исправьте "));
            return;
        }
        about.birthday = *birthday;
    } else {
        print_(QStringLiteral("error profile KEY=VALUE: Appointment, Phone, Birthday or About"));
        return;
    }
    print_(profiles_.SaveOwnAbout(about) ? QStringLiteral("profile saved") : QStringLiteral("error profile not saved"));
}

void tProfileConsole::SetPicture(const QString& which, const QString& path)
{
    const bool big = which == QLatin1String("big");
    // Any word other than small or big, or a missing path, gets the usage line.
    if ((!big && which != QLatin1String("small")) || path.isEmpty()) {
        print_(QStringLiteral("error picture small|big PATH|none"));
        return;
    }
    if (path == QLatin1String("none")) {
        const bool removed = big ? profiles_.ClearOwnBigPhoto() : profiles_.ClearOwnSmallPicture();
        print_(removed ? QStringLiteral("picture %1 0").arg(which) : QStringLiteral("error picture not removed"));
        return;
    }
    // An empty string from the setter means success; anything else is the reason printed after
    // "error".
    const QString failure = big ? profiles_.SetOwnBigPhoto(path) : profiles_.SetOwnSmallPicture(path);
    if (!failure.isEmpty()) {
        print_(QStringLiteral("error ") + failure);
        return;
    }
    const QString stored = big ? profiles_.OwnBigPhoto() : profiles_.OwnSmallPicture();
    // The CRC is read again from the stored file, not taken from the path given.
    print_(QStringLiteral("picture %1 %2").arg(which).arg(FileCrc32(stored)));
}

}  // namespace kestrava
