#pragma once
#include <QObject>
#include <QString>
#include <functional>

namespace kestrava {

class tClock;
class tContacts;
class tProfiles;

// The profile commands of the headless workstation, one per line, and the
// profile events, one per line, each led by a word. Texts are UTF-8 on the
// console; line breaks in them are shown as "\n". Scripts rely on this
// format; it only grows.
//
//   profile                      profile<TAB>KEY=VALUE<TAB>... (the own profile)
//   profile KEY=VALUE            one key, the value to the end of the line:
//                                Appointment, Phone, About, Birthday (dd.mm.yyyy,
//                                dd.mm or none) -> profile saved | error TEXT
//   picture small|big PATH|none  the own picture -> picture small|big CRC | error TEXT
//   profile-of UID               as opening the contact's profile window:
//                                asks for the big photo and the About text
//   about UID                    the contact's profile, as the about event
//
// Events: about UID APPOINTMENT<TAB>PHONE<TAB>BIRTHDAY<TAB>MINICRC<TAB>BIGCRC
// (an AboutUser arrived; a checksum not known yet is "?"), picture UID
// small|big CRC PATH (a received picture was stored), about-text UID TEXT
// (the About text of the profile shown).
class tProfileConsole : public QObject {
    Q_OBJECT

public:
    using tPrint = std::function<void(const QString& line)>;

    tProfileConsole(tProfiles& profiles, tContacts& contacts, const tClock& clock, tPrint print,
                    QObject* parent = nullptr);
    // Runs the line when its verb is one of the commands above.
    bool Command(const QString& line);

private:
    void PrintAbout(int32_t uid);
    void SetKey(const QString& assignment);
    void SetPicture(const QString& which, const QString& path);

    tProfiles& profiles_;
    tContacts& contacts_;
    const tClock& clock_;
    tPrint print_;
};

}  // namespace kestrava
