/*
 * Takes in text messages from the dispatcher and decides each one's answer. Lines from senders who
 * are not yet contacts are held and a Welcome is sent to them; when contactChanged reports such a
 * sender, ReleaseHeld feeds the lines back through ReceiveTextMessage. A known sender's message is
 * checked against the spam filter, gets its window and is queued for history, and the answer is
 * deferred until Stored shows the message and replies once for each copy that arrived meanwhile.
 * recent_ keeps the answers to recently handled (UID, id) pairs so that repeats get the same
 * answer, and storing_ counts the copies of messages still being stored.
 */
#include "messaging/Receipt.h"

#include "app/Frontend.h"
#include "app/Settings.h"
#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "contacts/ContactSettingsFile.h"
#include "contacts/Contacts.h"
#include "messaging/History.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageText.h"
#include "messaging/MessageWindows.h"
#include "messaging/ServiceMessages.h"
#include "messaging/SpamFilter.h"
#include "messaging/StatusBlock.h"
#include "net/Dispatcher.h"
#include "net/Outbox.h"
#include "presence/Presence.h"

#include <QPointer>
#include <algorithm>

namespace kestrava {

namespace {

quint64 Key(int32_t uid, int32_t id)
{
    // The UID goes into the high 32 bits and the id into the low 32, cast to unsigned so that
    // negative values do not sign-extend: uid 5, id 7 gives 0x0000000500000007.
    return (quint64(uint32_t(uid)) << 32) | uint32_t(id);
}

// Automatic answers carry this id; they are never answered again.
constexpr int32_t kAutoAnswerId = -1;

}  // namespace

tReceipt::tReceipt(const tServices& services) : s_(services)
{
    s_.dispatcher.On(tNetMessage::TextMessage, [this](const tReceived& line) { return ReceiveTextMessage(line); });
    // Held messages wait for the handshake that makes their sender a
    // contact; they are taken up after that line is done with.
    connect(
        &s_.contacts, &tContacts::contactChanged, this,
        [this](int32_t uid, tStatusesOnline, const QByteArray&) { ReleaseHeld(uid); }, Qt::QueuedConnection);
}

tHandled tReceipt::ReceiveTextMessage(const tReceived& line)
{
    // A sender who is no contact is held and refused, so no answer goes out now.
    if (line.contact < 0) {
        Hold(line);
        return {.refused = true};
    }
    // Automatic answers skip both duplicate checks.
    if (line.messageId != kAutoAnswerId) {
        const quint64 key = Key(line.senderUid, line.messageId);
        const auto it = recent_.constFind(key);
        if (it != recent_.constEnd()) {
            emit duplicate(line.senderUid, line.messageId);
            // A repeat gets the answer remembered for its first copy, so a spam refusal is
            // answered as spam again.
            return *it;
        }
        // Still being stored: this copy is answered with the first one.
        if (const auto storing = storing_.find(key); storing != storing_.end()) {
            // Each extra copy raises the count that Stored uses to send one reply per copy.
            ++*storing;
            emit duplicate(line.senderUid, line.messageId);
            return {.deferred = true};
        }
    }
    const tHandled answer = Accept(line);
    // Deferred answers are remembered later, by Stored.
    if (!answer.deferred) Remember(line, answer);
    return answer;
}

tHandled tReceipt::Accept(const tReceived& line)
{
    QByteArray fields = line.fields;
    // Only the first field is taken and Base64-decoded into the message text.
    const QByteArray text = DecodeBase64(NextField(fields));
    const int contact = line.contact;
    // ReceiveTextMessage and ReleaseHeld call this only with line.contact set to a contact's
    // index.
    tContact& c = s_.contacts.ContactTable[size_t(contact)];

    // Only contacts with CheckSpam on are filtered, using that sender's contact settings.
    if (c.CheckSpam) {
        const tSpamVerdict verdict = IsSpam(s_.contactSettings.Settings(line.senderUid), text);
        if (verdict.spam) {
            if (verdict.notifyUser) {
                const QString name = FromCp1251(s_.contacts.DisplayName(contact));
                s_.service.PostServiceMessage(QStringLiteral("Блокирован спам от контакта '") + ServiceName(name) +
                                                  QStringLiteral("'.") + QChar(31) + QStringLiteral("Спам-слово: ") +
                                                  ServiceName(FromCp1251(verdict.word)),
                                              true);
            }
            emit refused(line.senderUid, line.messageId, verdict.notifySender);
            // Neither refused nor deferred, so the caller remembers it; accepted false makes Reply
            // send TextIsSpam, with field "1" when the sender is blocked.
            return {.accepted = false, .senderBlocked = verdict.notifySender};
        }
    }

    // The window is made before the record is queued: the history it loads
    // must not hold the message it is about to show.
    if (!s_.windows.WindowFor(line.senderUid)) return {.refused = true};
    const QDateTime now = s_.clock.Now();
    // An automatic answer is not stored: shown and answered at once.
    if (line.messageId == kAutoAnswerId) {
        Show(contact, line, text, now);
        return {};
    }
    const quint64 key = Key(line.senderUid, line.messageId);
    // The count 1 stands for this copy; while the key is here, later copies are counted instead of
    // stored again.
    storing_.insert(key, 1);
    const QPointer<tReceipt> alive(this);
    // The callback holds its own copies of line, text and now, and does nothing once this object
    // is gone.
    const bool queued = s_.history.StoreReceived(line.senderUid, text, now, [alive, line, text, now](bool stored) {
        if (alive) alive->Stored(line, text, now, stored);
    });
    if (!queued) {
        // The queue is full: unanswered, the message comes again later.
        storing_.remove(key);
        emit unstored(line.senderUid, line.messageId);
        return {.refused = true};
    }
    return {.deferred = true};
}

void tReceipt::Stored(const tReceived& line, const QByteArray& text, const QDateTime& time, bool stored)
{
    // take removes the count, so a copy arriving after this is checked against recent_ instead; a
    // key that is missing gives 0.
    const int copies = storing_.take(Key(line.senderUid, line.messageId));
    // An unstored message is neither shown, remembered nor answered, so its sender repeats it.
    if (!stored) {
        emit unstored(line.senderUid, line.messageId);
        return;
    }
    // The contact may have gone meanwhile: the message is stored all the
    // same and its sender hears so.
    const int contact = s_.contacts.FindContactByUid(line.senderUid);
    if (contact >= 0) Show(contact, line, text, time);
    const tHandled answer{};
    Remember(line, answer);
    // One reply per copy counted: if two extra copies came while storing, copies is 3 and three
    // replies go; at least one goes even when the count gives 0.
    for (int n = 0; n < std::max(copies, 1); ++n) Reply(line, answer);
}

void tReceipt::Show(int contact, const tReceived& line, const QByteArray& text, const QDateTime& time)
{
    // Null only when the UID is no longer a contact's.
    tWindow4Contact* window = s_.windows.WindowFor(line.senderUid);
    if (!window) return;
    tContact& c = s_.contacts.ContactTable[size_t(contact)];
    const QString name = FromCp1251(s_.contacts.DisplayName(contact));
    tWindowView& view = window->View();
    // PresentArrival picks the action, whether to sound and whether to clear the temporary sound,
    // from the display mode and the window's state.
    const tArrivalPresentation how = PresentArrival({.mode = s_.settings.ShowArrivedMessage,
                                                     .shown = view.IsShown(),
                                                     .minimized = view.IsMinimized(),
                                                     .locked = s_.presence.Locked(),
                                                     .temporarySound = window->TemporarySound(),
                                                     .soundOn = s_.settings.SoundOn});
    bool unread = false;
    try {
        if (how.clearTemporarySound) window->SetTemporarySound(false);
        Present(*window, how);
        window->SetQuoteSource(text);
        AppendMessage(view.Conversation(), tHeadingKind::Contact, name, time, text, s_.windows.Smileys());
        AppendDueStatusBlock(view.Conversation(), c);
        view.ScrollToEnd();
        // Whether the message is left unread is judged after presenting, from the view's state at
        // that point.
        unread = LeftUnread(view.IsShown(), view.IsMinimized());
        if (unread) window->SetUnread(true);
    } catch (...) {
        // A message that cannot be drawn is still stored and acknowledged.
    }
    emit presented(line.senderUid, how.action, how.sound, unread);
    emit messageReceived(line.senderUid, line.messageId, text);
    if (how.sound) s_.frontend.PlaySound(QStringLiteral("Sound1"), s_.settings.Sound[1]);
    // An automatic answer never triggers another one, so two users who are both away do not answer
    // each other endlessly.
    if (line.messageId != kAutoAnswerId) AutoAnswer(contact);
}

void tReceipt::Present(tWindow4Contact& window, const tArrivalPresentation& how)
{
    tWindowView& view = window.View();
    const int32_t uid = window.Uid();
    // FlashForward and OnTaskBar open the window without restoring it; OverAll restores it and
    // keeps it on top only while opening it.
    switch (how.action) {
        case tArrivalAction::None:
        case tArrivalAction::RaiseQuietly:
            break;
        case tArrivalAction::ToFront:
            view.Present(true);
            break;
        case tArrivalAction::FlashForward:
            window.StartFlashing();
            s_.windows.OpenMessageWindow(uid, false);
            break;
        case tArrivalAction::OverAll:
            view.SetOnTop(true);
            s_.windows.OpenMessageWindow(uid, true);
            view.SetOnTop(false);
            break;
        case tArrivalAction::OnTaskBar:
            view.SetMinimized(true);
            window.StartFlashing();
            s_.windows.OpenMessageWindow(uid, false);
            break;
        case tArrivalAction::MainTrayFlash:
            s_.windows.FlashMainTray();
            break;
        case tArrivalAction::OwnTrayFlash:
            view.SetTrayIcon(tTrayAction::Add, kMessageTrayIcon, s_.windows.TrayTip(uid));
            window.StartFlashing();
            break;
        case tArrivalAction::OwnTrayStill:
            view.SetTrayIcon(tTrayAction::Add, kStillTrayIcon, s_.windows.TrayTip(uid));
            break;
    }
}

void tReceipt::AutoAnswer(int contact)
{
    if (!s_.settings.HasResponseWithStatus) return;
    // Only an absence the idle detection set answers; one chosen by hand does not.
    QString answer;
    // Any state other than the two automatic absences returns before anything is sent.
    switch (s_.presence.AutoAwayState()) {
        case tAutoAwayState::AutoAway:
            answer = s_.settings.ResponseWithStatus1;
            break;
        case tAutoAwayState::AutoNotAvailable:
            answer = s_.settings.ResponseWithStatus2;
            break;
        case tAutoAwayState::Active:
            return;
    }
    const QByteArray text = AutoAnswerText(answer);
    // An empty configured answer sends nothing.
    if (text.isEmpty()) return;
    const tContact& c = s_.contacts.ContactTable[size_t(contact)];
    // Queued with id -1, which marks it as an automatic answer.
    s_.outbox.SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, kAutoAnswerId, c.UID, text,
                             c.IP);
    emit autoAnswered(c.UID, text);
}

QByteArray AutoAnswerText(const QString& answer)
{
    if (answer.isEmpty()) return {};
    QString text = answer;
    // "\r\n" is replaced first, so a Windows line end becomes one byte 31 rather than two:
    // "a\r\nb" gives "a", 31, "b".
    text.replace(QStringLiteral("\r\n"), QString(QChar(31)));
    text.replace(u'\r', QChar(31));
    text.replace(u'\n', QChar(31));
    return ToCp1251(QStringLiteral("АВТООТВЕТ: ") + text);
}

void tReceipt::Remember(const tReceived& line, const tHandled& answer)
{
    // A message that was not answered will come again and is new then.
    if (line.messageId == kAutoAnswerId || answer.refused) return;
    const quint64 key = Key(line.senderUid, line.messageId);
    // A pair already kept keeps its first answer and its place in the eviction order.
    if (recent_.contains(key)) return;
    recent_.insert(key, answer);
    recentOrder_.push_back(key);
    // Once more than kRecentKept pairs are kept, the oldest one is evicted.
    if (recentOrder_.size() > kRecentKept) {
        recent_.remove(recentOrder_.front());
        recentOrder_.pop_front();
    }
}

// --- messages from senders not yet known ---------------------------------------------

void tReceipt::Hold(const tReceived& line)
{
    // greeted: a line from this UID and address is already held, and then no further Welcome goes.
    const bool greeted = std::any_of(held_.begin(), held_.end(), [&](const tReceived& h) {
        return h.senderUid == line.senderUid && h.address == line.address;
    });
    // again: the same message id from this UID is already held; it is not held twice but is still
    // reported as deferred.
    const bool again = std::any_of(held_.begin(), held_.end(), [&](const tReceived& h) {
        return h.senderUid == line.senderUid && h.messageId == line.messageId;
    });
    if (!again) {
        // The oldest goes when the list is full: unanswered, it comes back.
        if (held_.size() >= kMaxHeld) held_.erase(held_.begin());
        held_.push_back(line);
    }
    emit deferred(line.senderUid, line.messageId);
    if (!greeted)
        s_.outbox.SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {}, line.address);
}

void tReceipt::ReleaseHeld(int32_t uid)
{
    const int contact = s_.contacts.FindContactByUid(uid);
    if (contact < 0 || held_.empty()) return;
    std::vector<tReceived> release;
    // All held lines of this UID are moved out first, so a ReceiveTextMessage that holds a line
    // again does not touch the list being walked.
    std::erase_if(held_, [&](const tReceived& h) {
        if (h.senderUid != uid) return false;
        release.push_back(h);
        return true;
    });
    for (tReceived& line : release) {
        // The contact is looked up for each line, since handling one can change the contact table;
        // once it is gone, the remaining lines are dropped.
        line.contact = s_.contacts.FindContactByUid(uid);
        if (line.contact < 0) return;
        const tHandled answer = ReceiveTextMessage(line);
        // Refused lines get no reply, and deferred ones are answered by Stored.
        if (!answer.refused && !answer.deferred) Reply(line, answer);
    }
}

void tReceipt::Reply(const tReceived& line, const tHandled& answer)
{
    // Ok for an accepted message, otherwise TextIsSpam with field "1" or "0" for whether the
    // sender is blocked; both go directly to the line's address with its id.
    if (answer.accepted)
        s_.outbox.SendNetMessage(tNetMessage::Ok, tSendMode::Direct, tQueueId::Message, line.messageId, line.senderUid,
                                 {}, line.address);
    else
        s_.outbox.SendNetMessage(tNetMessage::TextIsSpam, tSendMode::Direct, tQueueId::Message, line.messageId,
                                 line.senderUid, answer.senderBlocked ? "1" : "0", line.address);
}

}  // namespace kestrava
