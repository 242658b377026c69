#pragma once
#include "messaging/ArrivalPresentation.h"
#include "net/Handler.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <deque>
#include <vector>

namespace kestrava {

class tClock;
class tContacts;
class tContactSettingsFile;
class tDispatcher;
class tFrontend;
class tHistory;
class tMessageWindows;
class tOutbox;
class tPresence;
class tServiceMessages;
class tWindow4Contact;
struct tSettings;

// The receipt of text messages from contacts: the spam filter, the history
// record, the window and how it comes up, the sound and the automatic answer
// while the user is away. Main thread only.
//
// The sender hears Ok only for a message whose history record is on disk:
// the record goes to the history writer, and the message is shown and
// answered when the writer says it is stored. One that cannot be stored is
// neither shown nor answered, so its sender sends it again. A refused one
// gets TextIsSpam at once. A message from a UID that is no contact yet is held unanswered
// (a returning peer's postponed lines often come before its Welcome), the
// sender is greeted, and once the handshake makes it a contact the held
// messages are received and answered under their own ids. A message received
// again (same sender, same id) is answered as before and nothing else; one
// that comes again while it is being stored is answered with it.
class tReceipt : public QObject {
    Q_OBJECT

public:
    struct tServices {
        const tSettings& settings;
        tContacts& contacts;
        tOutbox& outbox;
        tDispatcher& dispatcher;
        tPresence& presence;
        tMessageWindows& windows;
        tHistory& history;
        tContactSettingsFile& contactSettings;
        tServiceMessages& service;
        tFrontend& frontend;
        const tClock& clock;
    };
    explicit tReceipt(const tServices& services);

    tHandled ReceiveTextMessage(const tReceived& line);

    static constexpr size_t kMaxHeld = 64;
    static constexpr size_t kRecentKept = 512;
    size_t HeldCount() const { return held_.size(); }

signals:
    // The message was stored and shown: its sender, id and bytes.
    void messageReceived(int32_t uid, int32_t id, const QByteArray& text);
    void refused(int32_t uid, int32_t id, bool senderTold);
    void deferred(int32_t uid, int32_t id);
    void duplicate(int32_t uid, int32_t id);
    // The message could not be stored: it is not answered, and comes again.
    void unstored(int32_t uid, int32_t id);
    void presented(int32_t uid, tArrivalAction action, bool sound, bool unread);
    void autoAnswered(int32_t uid, const QByteArray& text);

private:
    tHandled Accept(const tReceived& line);
    // The record of a message is on disk (or could not be written).
    void Stored(const tReceived& line, const QByteArray& text, const QDateTime& time, bool stored);
    // The window, the sound, the events and the automatic answer.
    void Show(int contact, const tReceived& line, const QByteArray& text, const QDateTime& time);
    void Hold(const tReceived& line);
    void ReleaseHeld(int32_t uid);
    void Present(tWindow4Contact& window, const tArrivalPresentation& how);
    void AutoAnswer(int contact);
    void Remember(const tReceived& line, const tHandled& answer);
    void Reply(const tReceived& line, const tHandled& answer);

    const tServices s_;
    std::vector<tReceived> held_;
    // The answers given lately, by sender and id.
    QHash<quint64, tHandled> recent_;
    std::deque<quint64> recentOrder_;
    // Messages being stored, by sender and id: how many copies wait for the
    // answer.
    QHash<quint64, int> storing_;
};

// The automatic answer as it is sent: its prefix, and byte 31 for each
// line break. Empty when there is no answer text.
QByteArray AutoAnswerText(const QString& answer);

}  // namespace kestrava
