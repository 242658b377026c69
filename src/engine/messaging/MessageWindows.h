#pragma once
#include "messaging/SmileyCodes.h"
#include "messaging/UrlPrefixes.h"
#include "messaging/Window4Contact.h"
#include "net/Handler.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace kestrava {

class tClock;
class tContacts;
class tDepartureSequence;
class tDispatcher;
class tFolders;
class tFrontend;
class tHistory;
class tLanguageTexts;
class tOutbox;
class tPresence;
class tRandom;
class tServiceMessages;
struct tSettings;

// The message windows of the session, one per contact the user talks to,
// in the order they were made: opening and closing them with their
// connections, the typing notices and delivery reports that arrive for them,
// their flashing, and their places at departure. Main thread only.
class tMessageWindows : public QObject {
    Q_OBJECT

public:
    struct tOwn {
        int32_t uid = 0;
        QByteArray userName;  // Windows-1251, as registered
    };

    tMessageWindows(const tOwn& own, const tFolders& folders, const tSettings& settings, const tLanguageTexts& texts,
                    tContacts& contacts, tOutbox& outbox, tDispatcher& dispatcher, tPresence& presence,
                    tFrontend& frontend, const tClock& clock, tRandom& random, tDepartureSequence& departure);
    ~tMessageWindows() override;

    // The user interface that shows the windows; without one, windows are
    // recorded (tRecordedView). Set before the first window is made.
    void SetViews(tWindowViews* views) { views_ = views; }
    // Where sent messages are logged and from where a new window shows the
    // last ones; without it nothing is logged.
    void SetHistory(tHistory* history) { history_ = history; }
    // Where the service message of a reported ban goes; without it, to the
    // frontend.
    void SetService(tServiceMessages* service) { service_ = service; }

    // --- the windows ----------------------------------------------------------------
    // The contact's window, made (not shown) when it has none; null when the
    // UID is no contact's.
    tWindow4Contact* WindowFor(int32_t uid);
    tWindow4Contact* Window(int32_t uid) const;
    const std::vector<std::unique_ptr<tWindow4Contact>>& Windows() const { return windows_; }
    // Shows the contact's window, making it when needed, and starts its
    // connection without waiting for it. Null when the UID is no contact's.
    tWindow4Contact* OpenMessageWindow(int32_t uid, bool restore);
    // Hides the window and drops its connection (also for a contact that a
    // reload of the contacts file did not bring back).
    void CloseMessageWindow(int32_t uid);
    // The activation refresh of a shown window, when the dispatcher asks.
    void RefreshMessageWindow(int32_t uid);
    // Stops every window's timers, takes the tray icon of a hidden window
    // away and closes them all: at departure, and when the lock button
    // leaves nothing of the conversations on the screen.
    void CloseAll();

    // --- what the windows share --------------------------------------------------------
    const tSettings& Settings() const { return settings_; }
    const tLanguageTexts& Texts() const { return texts_; }
    const tFolders& Folders() const { return folders_; }
    int32_t OwnUid() const { return own_.uid; }
    tContacts& Contacts() { return contacts_; }
    tOutbox& Outbox() { return outbox_; }
    tFrontend& Frontend() { return frontend_; }
    const tClock& Clock() const { return clock_; }
    tRandom& Random() { return random_; }
    const tUrlPrefixes& Prefixes() const { return prefixes_; }
    tSmileyCodes& Smileys() { return smileys_; }
    // The name over own messages: the nickname, else the registered name.
    QString OwnName() const;
    QString TypingText() const;
    // When the user last typed in any message window.
    QDateTime LastKeyTime() const { return lastKeyTime_; }

    // --- used by the windows -------------------------------------------------------------
    void NoteKeyTyped();
    // Queues the own record of a sent message; answers whether it was
    // queued (its window then waits for it before marking the message).
    bool RecordSent(int32_t uid, int32_t id, const QByteArray& text, const QDateTime& time);
    // Marks the groups of the contacts with unread windows as blinking;
    // answers the first unread window, null when none is.
    const tWindow4Contact* MarkUnreadGroups();
    void WindowSeen(tWindow4Contact& window);
    // A contact's name as a tray icon's tip shows it.
    QString TrayTip(int32_t uid) const;
    bool Locked() const;
    void FlashMainTray();
    // What an opened window does about the contact's picture (the profile
    // subsystem's picture refresh), after its connection attempt.
    using tPictureRefresh = std::function<void(tWindow4Contact& window, bool justConnected)>;
    void SetPictureRefresh(tPictureRefresh refresh) { pictureRefresh_ = std::move(refresh); }

signals:
    void messageSent(int32_t uid, int32_t id, const QByteArray& text);
    void delivered(int32_t uid, int32_t id, bool banned);
    // The contact's typing is shown: the animation started, or the notice.
    void typingShown(int32_t uid);
    // How the window's connection attempt ended.
    void connectionOpened(int32_t uid, bool connected);

private:
    tHandled ReceiveTyping(const tReceived& line);
    tHandled ReceiveDeliveryReport(const tReceived& line, bool refused);
    // A report marked a message: the view, the event, the ban notice.
    void Delivered(tWindow4Contact& window, int32_t id, const tWindow4Contact::tReport& report);
    void ConnectionOpened(int32_t uid, bool connected);
    void RefreshContactPicture(tWindow4Contact& window, bool justConnected);
    void LoadHistory(tWindow4Contact& window);
    void SaveWindowPlaces();

    const tOwn own_;
    const tFolders& folders_;
    const tSettings& settings_;
    const tLanguageTexts& texts_;
    tContacts& contacts_;
    tOutbox& outbox_;
    tPresence& presence_;
    tFrontend& frontend_;
    const tClock& clock_;
    tRandom& random_;
    tWindowViews* views_ = nullptr;
    tHistory* history_ = nullptr;
    tServiceMessages* service_ = nullptr;
    tUrlPrefixes prefixes_;
    tPictureRefresh pictureRefresh_;
    tSmileyCodes smileys_;
    QDateTime lastKeyTime_;
    std::vector<std::unique_ptr<tWindow4Contact>> windows_;
    QHash<int32_t, size_t> byUid_;
};

}  // namespace kestrava
