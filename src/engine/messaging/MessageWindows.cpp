/*
 * Keeps the session's per-contact message windows. WindowFor makes a window on demand, registers
 * it in byUid_ and in the contact's WindowIndex, gives it a view when views are set and fills it
 * from history. OpenMessageWindow then shows it and starts its background connection, whose
 * outcome ConnectionOpened handles. Typing notices and delivery reports come in through handlers
 * the constructor registers with the dispatcher, and the departure sequence calls SaveWindowPlaces
 * and CloseAll. Nothing here removes a window from windows_, so the indices kept in byUid_ stay
 * valid; closing only hides a view and drops its connection.
 */
#include "messaging/MessageWindows.h"

#include "app/DepartureSequence.h"
#include "app/Folders.h"
#include "app/Frontend.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "messaging/History.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageText.h"
#include "messaging/ServiceMessages.h"
#include "messaging/StatusBlock.h"
#include "net/Dispatcher.h"
#include "net/Outbox.h"
#include "presence/Presence.h"

#include <QPointer>

namespace kestrava {

// Only references to the services are kept, and the handlers and departure stages registered below
// capture this, so every service passed in must outlive this object; the URL prefixes are read
// from their file once, here.
tMessageWindows::tMessageWindows(const tOwn& own, const tFolders& folders, const tSettings& settings,
                                 const tLanguageTexts& texts, tContacts& contacts, tOutbox& outbox,
                                 tDispatcher& dispatcher, tPresence& presence, tFrontend& frontend, const tClock& clock,
                                 tRandom& random, tDepartureSequence& departure)
    : own_(own),
      folders_(folders),
      settings_(settings),
      texts_(texts),
      contacts_(contacts),
      outbox_(outbox),
      presence_(presence),
      frontend_(frontend),
      clock_(clock),
      random_(random),
      prefixes_(ReadUrlPrefixes(folders.PrefixFile()))
{
    // Each handler answers an empty tHandled; the ok and spam-refusal reports share
    // ReceiveDeliveryReport and are told apart only by its refused flag.
    dispatcher.On(tNetMessage::Typing, [this](const tReceived& line) { return ReceiveTyping(line); });
    dispatcher.On(tNetMessage::Ok, [this](const tReceived& line) { return ReceiveDeliveryReport(line, false); });
    dispatcher.On(tNetMessage::TextIsSpam, [this](const tReceived& line) { return ReceiveDeliveryReport(line, true); });
    // Saving places and closing windows are registered as two separate departure stages:
    // SaveWindowPlaces reads each window's Place(), and CloseAll hides them.
    departure.Add(tDepartureStage::SaveWindowPlaces, [this](const tDepartureContext&) { SaveWindowPlaces(); });
    departure.Add(tDepartureStage::CloseMessageWindows, [this](const tDepartureContext&) { CloseAll(); });
}

// Only the connections are dropped here; the window objects themselves go with windows_.
tMessageWindows::~tMessageWindows()
{
    // A connection still being made must not report to windows that are gone.
    for (const auto& window : windows_) outbox_.CloseWindowConnection(window->Uid());
}

// --- the windows -------------------------------------------------------------------

tWindow4Contact* tMessageWindows::Window(int32_t uid) const
{
    // byUid_ maps a UID to its index in windows_; a UID without an entry gives null and no window
    // is made.
    const auto it = byUid_.constFind(uid);
    return it == byUid_.constEnd() ? nullptr : windows_[*it].get();
}

tWindow4Contact* tMessageWindows::WindowFor(int32_t uid)
{
    if (tWindow4Contact* window = Window(uid)) return window;
    const int contact = contacts_.FindContactByUid(uid);
    if (contact < 0) return nullptr;
    // The saved place for this UID is read from the user's window-places file before the window
    // exists.
    auto window = std::make_unique<tWindow4Contact>(
        *this, uid, LoadWindowPlace(folders_.UserFile(own_.uid, tUserFileKind::WindowPlaces), uid));
    tWindow4Contact& made = *window;
    // The index is recorded before push_back, so windows_.size() is the slot the new window will
    // take: with two windows already made, byUid_ and the contact's WindowIndex both get 2.
    byUid_.insert(uid, windows_.size());
    contacts_.ContactTable[size_t(contact)].WindowIndex = int32_t(windows_.size());
    windows_.push_back(std::move(window));
    // Photo, view and history come only after the window is registered, so lookups by UID during
    // these steps find it.
    made.PhotoChanged();
    if (views_) made.SetView(views_->CreateView(made));
    // LoadHistory writes into the window's view, so the view has to be set first.
    LoadHistory(made);
    return &made;
}

tWindow4Contact* tMessageWindows::OpenMessageWindow(int32_t uid, bool restore)
{
    tWindow4Contact* window = WindowFor(uid);
    if (!window) return nullptr;
    // A window already shown is only brought forward; the tray cleanup, the sound reset and the
    // connection below happen only for a window that was hidden.
    tWindowView& view = window->View();
    if (view.IsShown()) {
        view.Present(restore);
        return window;
    }
    // In the two all-in-tray modes the window's tray icon is removed as the window is shown.
    if (settings_.ShowArrivedMessage == tShowArrivedMessage::smAllInTray ||
        settings_.ShowArrivedMessage == tShowArrivedMessage::smAllUnFlash)
        view.SetTrayIcon(tTrayAction::Delete, 0, {});
    window->SetTemporarySound(false);
    view.Present(restore);
    // The connection is made in the background; until it is, lines go
    // through the queues.
    if (!outbox_.OpenWindowConnection(uid, [this, uid](bool connected) { ConnectionOpened(uid, connected); }))
        RefreshContactPicture(*window, false);
    return window;
}

void tMessageWindows::ConnectionOpened(int32_t uid, bool connected)
{
    // The contact and the window are both looked up again, since either may be gone when the
    // background attempt ends; then nothing is done, not even the signal.
    const int contact = contacts_.FindContactByUid(uid);
    tWindow4Contact* window = Window(uid);
    if (contact < 0 || !window) return;
    tContact& c = contacts_.ContactTable[size_t(contact)];
    if (connected) {
        // A contact shown off-line hears of us at once.
        if (c.Status == tStatusesOnline::Offline || c.Status == tStatusesOnline::OffComp)
            outbox_.SendNetMessage(tNetMessage::Welcome, tSendMode::Direct, tQueueId::Handshake, 0, uid, {}, c.IP);
    } else if (IsOnlineStatus(c.Status)) {
        c.LastSeen = ToDateTime(clock_.Now());
        contacts_.SetStatus(contact, tStatusesOnline::Offline);
        frontend_.RepaintContactList();
    }
    // The picture refresh runs for both outcomes, after any status change.
    RefreshContactPicture(*window, connected);
    emit connectionOpened(uid, connected);
}

void tMessageWindows::RefreshContactPicture(tWindow4Contact& window, bool justConnected)
{
    // Without a refresh set, this does nothing.
    if (pictureRefresh_) pictureRefresh_(window, justConnected);
}

void tMessageWindows::CloseMessageWindow(int32_t uid)
{
    // The connection is dropped even when the UID has no window; a window that exists stays in
    // windows_, only hidden.
    outbox_.CloseWindowConnection(uid);
    if (tWindow4Contact* window = Window(uid)) window->View().Conceal();
}

void tMessageWindows::RefreshMessageWindow(int32_t uid)
{
    tWindow4Contact* window = Window(uid);
    // A hidden window is not refreshed.
    if (window && window->View().IsShown()) window->View().Refresh();
}

void tMessageWindows::LoadHistory(tWindow4Contact& window)
{
    // Without a history, a known contact, a successful read and at least one record, the
    // conversation stays as it was made.
    if (!history_) return;
    const int contact = window.Contact();
    if (contact < 0) return;
    const tHistoryRead read =
        history_->ReadHistory(window.Uid(), tHistoryMode::MessageWindow, settings_.ShowLastRecords);
    if (read.status != tHistoryStatus::Ok || read.records.empty()) return;
    tItemSink& view = window.View().Conversation();
    const tSinkUpdate update(view);
    // The view is cleared before anything is added, so only the records read and the status block
    // end up in it.
    view.Clear();
    view.AddText({}, tTextStyle::CRLF, true);
    const QString contactName = FromCp1251(contacts_.DisplayName(contact));
    for (const tHistoryRecord& record : read.records) {
        AppendMessage(view, record.own ? tHeadingKind::Own : tHeadingKind::Contact,
                      record.own ? OwnName() : contactName, record.time, record.text, smileys_);
        // The quote source is set from each contact record in turn, so the last contact record
        // read is the one set last.
        if (!record.own) window.SetQuoteSource(record.text);
    }
    AppendStatusSeparator(view);
    // The contact's current status block closes the history, after the separator.
    AppendStatusBlock(view, contacts_.ContactTable[size_t(contact)]);
    view.AddText({}, tTextStyle::CRLF, true);
    window.View().ScrollToEnd();
}

// --- what arrives for the windows ---------------------------------------------------------

tHandled tMessageWindows::ReceiveTyping(const tReceived& line)
{
    // Lines from senders who are no contact are ignored.
    if (line.contact < 0) return {};
    const tContact& c = contacts_.ContactTable[size_t(line.contact)];
    // TypingNoticeAllowed weighs now against the contact's TypingNoticeClosed; when it refuses,
    // nothing is shown.
    if (!TypingNoticeAllowed(clock_.Now(), c.TypingNoticeClosed)) return {};
    tWindow4Contact* window = Window(line.senderUid);
    // A shown window gets the animation unless it already runs; any other window gets a separate
    // notice, unless the contact bans notices or notices are off.
    if (window && window->View().IsShown()) {
        if (window->TypingAnimationRunning()) return {};
        window->StartTypingIndicator();
    } else {
        if (c.BanAnyNotices || !settings_.ShowNotice) return {};
        if (views_) views_->ShowTypingNotice(line.senderUid);
    }
    // Reached when the animation started or the notice was allowed, even when views_ is null and
    // no notice could be shown.
    emit typingShown(line.senderUid);
    return {};
}

tHandled tMessageWindows::ReceiveDeliveryReport(const tReceived& line, bool refused)
{
    tWindow4Contact* window = line.contact >= 0 ? Window(line.senderUid) : nullptr;
    if (!window) return {};
    // Only a report on one of our own messages counts: an unknown id (a
    // forged report, an old one, an automatic answer's -1) changes nothing.
    const tWindow4Contact::tReport report{.banned = refused, .tellUser = refused && line.fields == "1"};
    try {
        // Delivered runs only when DeliveryReport answers Marked.
        if (window->DeliveryReport(line.messageId, report) == tWindow4Contact::tReportOutcome::Marked)
            Delivered(*window, line.messageId, report);
    } catch (...) {
        // A mark that cannot be drawn leaves the conversation as it was.
    }
    return {};
}

void tMessageWindows::Delivered(tWindow4Contact& window, int32_t id, const tWindow4Contact::tReport& report)
{
    window.View().ScrollToEnd();
    emit delivered(window.Uid(), id, report.banned);
    if (!report.tellUser) return;
    // The notice names the contact by display name, or by the UID in digits when the window's
    // contact is gone: uid 12345 gives '12345'.
    const int contact = window.Contact();
    const QString text =
        QStringLiteral("Заблокированно сообщение для контакта '") +
        ServiceName(FromCp1251(contact >= 0 ? contacts_.DisplayName(contact) : QByteArray::number(window.Uid()))) +
        u'\'';
    // The service messages object is preferred; the frontend takes the notice only when none was
    // set.
    if (service_)
        service_->PostServiceMessage(text, true);
    else
        frontend_.PostServiceMessage(text, true);
}

// --- shared ---------------------------------------------------------------------------------

QString tMessageWindows::OwnName() const
{
    // An empty nickname falls back to the registered name, converted from Windows-1251.
    return settings_.UserNick.isEmpty() ? FromCp1251(own_.userName) : settings_.UserNick;
}

QString tMessageWindows::TypingText() const
{
    // Control characters are stripped before the empty check, so a language text made only of them
    // also gives the built-in text.
    const QString text = StripControlChars(texts_.Text("MessagesWindow", "ActionContactText"));
    return text.isEmpty() ? QStringLiteral("Контакт пишет...") : text;
}

void tMessageWindows::NoteKeyTyped()
{
    lastKeyTime_ = clock_.Now();
}

bool tMessageWindows::RecordSent(int32_t uid, int32_t id, const QByteArray& text, const QDateTime& time)
{
    // Without a history nothing is queued, and false tells the window not to wait for the record.
    if (!history_) return false;
    // The callback may run after this object is gone; the QPointer makes it do nothing then. The
    // window is looked up anew by UID, and the stored flag is ignored.
    const QPointer<tMessageWindows> alive(this);
    return history_->AddHistoryEntry(tHistoryKind::Own, uid, text, time, [alive, uid, id](bool) {
        tWindow4Contact* window = alive ? alive->Window(uid) : nullptr;
        if (!window) return;
        // When OwnRecordStored answers a report, the mark held back for this id is drawn now
        // through Delivered.
        if (const auto report = window->OwnRecordStored(id)) alive->Delivered(*window, id, *report);
    });
}

const tWindow4Contact* tMessageWindows::MarkUnreadGroups()
{
    // Every unread window's group is flagged, not just the first; the window returned is the
    // earliest made, as windows_ keeps creation order.
    const tWindow4Contact* first = nullptr;
    for (const auto& window : windows_) {
        if (!window->Unread()) continue;
        const int contact = window->Contact();
        const int group = contact >= 0 ? contacts_.GroupOf(contact) : -1;
        // A window whose contact or group is gone flags nothing but can still be the one returned.
        if (group >= 0) contacts_.GroupTable[size_t(group)].HasUnread = true;
        if (!first) first = window.get();
    }
    return first;
}

void tMessageWindows::WindowSeen(tWindow4Contact& window)
{
    const int contact = window.Contact();
    const int group = contact >= 0 ? contacts_.GroupOf(contact) : -1;
    // Clears the flag of the window's whole group, then repaints the list.
    if (group >= 0) contacts_.GroupTable[size_t(group)].HasUnread = false;
    frontend_.RepaintContactList();
}

QString tMessageWindows::TrayTip(int32_t uid) const
{
    const int contact = contacts_.FindContactByUid(uid);
    if (contact < 0) return {};
    // The tray takes at most 63 characters.
    return StripControlChars(FromCp1251(contacts_.DisplayName(contact))).left(63);
}

bool tMessageWindows::Locked() const
{
    return presence_.Locked();
}

void tMessageWindows::FlashMainTray()
{
    if (views_) views_->FlashMainTray();
}

// --- departure -----------------------------------------------------------------------------

void tMessageWindows::SaveWindowPlaces()
{
    // With no windows, the file is left untouched.
    if (windows_.empty()) return;
    const QString path = folders_.UserFile(own_.uid, tUserFileKind::WindowPlaces);
    QList<tContactWindowPlace> places;
    for (const auto& window : windows_) places.append({window->Uid(), window->Place()});
    // The multi-address answer window keeps the place it had.
    kestrava::SaveWindowPlaces(path, places, LoadWindowPlace(path, kMultiAnswerPlace));
}

void tMessageWindows::CloseAll()
{
    // Only windows that are neither shown nor minimized lose their tray icon; every window then
    // has its timers stopped, is hidden and has its connection dropped through CloseMessageWindow.
    for (const auto& window : windows_) {
        window->StopTimers();
        tWindowView& view = window->View();
        if (!view.IsShown() && !view.IsMinimized()) view.SetTrayIcon(tTrayAction::Delete, 0, {});
        CloseMessageWindow(window->Uid());
    }
}

}  // namespace kestrava
