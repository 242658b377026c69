#pragma once
#include "net/Handler.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace kestrava {

class tClock;
class tDispatcher;
class tFrontend;
class tHistory;
struct tSettings;

// Service messages (what the system itself tells the user) and anecdotes.
// Every service message is kept in the service history; the user interface
// shows it when asked. Main thread only.
class tServiceMessages : public QObject {
    Q_OBJECT

public:
    // The computer name is compared with the SysAdmin setting to know the
    // administrator's workstation.
    tServiceMessages(const tSettings& settings, tHistory& history, tFrontend& frontend, const tClock& clock,
                     QByteArray computerName, tDispatcher& dispatcher);

    // Logs the text (byte 31 breaks a line); shows it, with the service
    // sound, when asked. The sound plays at most once a second, so that a
    // flood of notices does not become a noise.
    void PostServiceMessage(const QString& text, bool show);
    tHandled ReceiveAnecdote(const tReceived& line);

    static constexpr int kSoundGapMs = 1000;

signals:
    void posted(const QString& text, bool shown);
    // An anecdote arrived; it is shown only when the user wants anecdotes.
    void anecdoteArrived(int32_t uid, const QString& text, bool shown);

private:
    const tSettings& settings_;
    tHistory& history_;
    tFrontend& frontend_;
    const tClock& clock_;
    const QByteArray computerName_;
    QDateTime lastSound_;
};

// A name or phrase as it may stand in a service text: a control byte in it
// would break the line or start a link, so each becomes a blank.
QString ServiceName(const QString& text);

}  // namespace kestrava
