#pragma once
#include "app/IdleSource.h"

#include <QObject>
#include <QString>
#include <functional>

namespace kestrava {

class tContacts;
class tContactSettingsFile;
class tOutbox;
class tReceipt;
class tServiceMessages;
struct tSettings;

// Idle time set by hand: the headless workstation's stand-in for the input
// of a user who walks away.
class tSetIdleSource final : public tIdleSource {
public:
    uint32_t IdleSeconds() override { return seconds_; }
    void Set(uint32_t seconds) { seconds_ = seconds; }

private:
    uint32_t seconds_ = 0;
};

// The receipt commands of the headless workstation, one per line, and the
// events of what arrives, one per line. Texts are UTF-8 on the console;
// "\n" stands for a line break. Scripts rely on this format; it only grows.
//
//   idle away|na|active   the idle time the absence steps need, or none
//   set SECTION KEY VALUE a setting, by its key and its value as the
//                         settings file writes it -> set SECTION KEY
//   spam UID on|off [case] [tell-contact] [tell-me] WORD|WORD...
//                         the contact's word filter -> spam UID saved
//   anecdote TEXT         to every on-line contact -> anecdote-sent N
//   raw ADDRESS PAYLOAD   one line with exactly this payload, enciphered,
//                         from the own address
//
// Events: message UID ID BASE64 TEXT, refused UID ID 0|1 (a message was
// refused as spam; 1 when its sender is told), deferred UID ID (held until
// its sender is a contact), duplicate UID ID, present UID ACTION yes|no
// yes|no (how the window came up, whether the sound played, whether the
// window is left unread), autoanswer UID TEXT, anecdote UID TEXT (shown),
// service TEXT (every service message, shown or only logged).
class tReceiptConsole : public QObject {
    Q_OBJECT

public:
    using tPrint = std::function<void(const QString& line)>;

    struct tParts {
        tSettings& settings;
        tContacts& contacts;
        tOutbox& outbox;
        tContactSettingsFile& contactSettings;
        tReceipt& receipt;
        tServiceMessages& service;
    };
    // Without an idle source, "idle" is refused.
    tReceiptConsole(const tParts& parts, tSetIdleSource* idle, tPrint print, QObject* parent = nullptr);

    // Runs the line when its verb is one of the commands above.
    bool Command(const QString& line);

private:
    void Spam(const QStringList& words, const QString& line);
    void Anecdote(const QString& text);

    const tParts p_;
    tSetIdleSource* idle_;
    tPrint print_;
};

}  // namespace kestrava
