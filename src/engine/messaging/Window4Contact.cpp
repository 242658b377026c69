/*
 * Keeps one contact's message window on the engine side: it sends what the user types, sends and
 * shows typing notices, marks delivered messages, flashes while messages are unread, and tracks
 * the contact's picture checksum. A sent text is echoed into the view's conversation, queued on
 * the outbox, and its heading is kept in marks_ under the line id. A delivery report for that id
 * later swaps the heading's picture, but it waits in waitingReports_ while the id is still in
 * ownUnstored_, until OwnRecordStored arrives. Two timers drive the animations: the typing timer
 * counts as running only while its interval is nonzero, and the flash timer alternates between two
 * intervals.
 */
#include "messaging/Window4Contact.h"

#include "app/Frontend.h"
#include "base/Clock.h"
#include "base/Crc32.h"
#include "contacts/Contacts.h"
#include "contacts/ProfilePictures.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageText.h"
#include "messaging/MessageWindows.h"
#include "net/Outbox.h"
#include "net/WindowConnection.h"
#include "ui/StatusImages.h"

namespace kestrava {

// The window starts with a recorded view, so view_ is never null even before a real view is set.
tWindow4Contact::tWindow4Contact(tMessageWindows& windows, int32_t uid, const tWindowPlace& place)
    : windows_(windows), uid_(uid), place_(place), view_(std::make_unique<tRecordedView>())
{
    // An interval of 0 means no typing animation runs, which is what TypingAnimationRunning tests.
    typingTimer_.setInterval(0);
    typingTimer_.setSingleShot(true);
    connect(&typingTimer_, &QTimer::timeout, this, &tWindow4Contact::TypingTick);
    // Flashing starts on the long period, which FlashTick reads as the phase that shows the blank
    // or locked icon next.
    flashTimer_.setInterval(kFlashPeriodMs);
    connect(&flashTimer_, &QTimer::timeout, this, &tWindow4Contact::FlashTick);
}

tWindow4Contact::~tWindow4Contact() = default;

int tWindow4Contact::Contact() const
{
    // Looked up by uid on every call, so it answers -1 as soon as the contact is gone.
    return windows_.Contacts().FindContactByUid(uid_);
}

void tWindow4Contact::SetView(std::unique_ptr<tWindowView> view)
{
    // A null view is ignored and the previous one stays, which keeps view_ non-null.
    if (view) view_ = std::move(view);
}

tWindow4Contact::tSendResult tWindow4Contact::SendTypedMessage(const std::vector<tInputItem>& items,
                                                               bool sentWithKeyboard)
{
    if (Contact() < 0) return {};
    const QByteArray text = ComposeMessageText(items, sentWithKeyboard, windows_.Prefixes(), windows_.Smileys());
    if (text.isEmpty()) return {};
    // The length is checked before SendMessageText, so an overlong text is never echoed or queued
    // and can stay in the box.
    if (!MessageTextFits(text)) return {tSendResult::TooLong, 0, text.size()};
    const int32_t id = SendMessageText(text);
    // An id of 0 means the outbox failed to compose or queue the line.
    if (id == 0) return {};
    return {tSendResult::Sent, id, text.size()};
}

int32_t tWindow4Contact::SendMessageText(const QByteArray& text)
{
    const int contact = Contact();
    if (contact < 0 || text.isEmpty()) return 0;
    const QDateTime now = windows_.Clock().Now();
    // The echo is what the receiver will see; its heading's picture is what
    // the delivery report replaces.
    const int heading =
        AppendMessage(view_->Conversation(), tHeadingKind::Own, windows_.OwnName(), now, text, windows_.Smileys());
    view_->ScrollToEnd();
    const QByteArray address = windows_.Contacts().ContactTable[size_t(contact)].IP;
    // A message id of 0 lets the outbox draw a fresh id, which becomes the line id. Queued mode
    // appends the line to the text queue whether or not a connection is open.
    const int32_t id = windows_.Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message,
                                                        0, uid_, text, address);
    if (id == 0) return 0;
    // The heading index is stored under the line id so that a later DeliveryReport knows which
    // picture to replace.
    marks_.Add(id, heading);
    // Only when RecordSent answers true does the id go into ownUnstored_, which makes an early
    // delivery report wait.
    if (windows_.RecordSent(uid_, id, text, now)) OwnRecordQueued(id);
    // Over an open window connection the message leaves at once rather than
    // on the next tick.
    const tWindowConnection* connection = windows_.Outbox().WindowConnection(uid_);
    // Over an open connection, PumpAll sends the queued line now instead of waiting for the next
    // tick.
    if (connection && connection->IsOpen()) windows_.Outbox().PumpAll();
    emit windows_.messageSent(uid_, id, text);
    return id;
}

void tWindow4Contact::KeyTyped()
{
    windows_.NoteKeyTyped();
    const tWindowConnection* connection = windows_.Outbox().WindowConnection(uid_);
    const int contact = Contact();
    // Direct mode only writes on the open connection; the composer does not queue an unsent Typing
    // notice, so it is simply dropped.
    if (place_.Typing && !TypingAnimationRunning() && connection && connection->IsOpen() && contact >= 0)
        windows_.Outbox().SendNetMessage(tNetMessage::Typing, tSendMode::Direct, tQueueId::Message, 0, uid_, {},
                                         windows_.Contacts().ContactTable[size_t(contact)].IP);
    // Only the millisecond part of the clock is kept; the animation compares it with the current
    // millisecond part.
    lastKeyMs_ = windows_.Clock().Now().time().msec();
}

void tWindow4Contact::StartTypingIndicator()
{
    typingTimer_.setInterval(tTypingAnimation::kTickMs);
    typingTimer_.start();
}

void tWindow4Contact::TypingTick()
{
    // Each tick clears the panel first, so a stopped animation leaves the panel empty.
    view_->ShowTypingFrame({}, {});
    const QString text = windows_.TypingText();
    // When Tick answers false, the interval goes back to 0, which marks the animation as stopped;
    // the single-shot timer is not restarted.
    if (!animation_.Tick(windows_.Clock().Now().time().msec(), lastKeyMs_, text, windows_.Random())) {
        typingTimer_.setInterval(0);
        return;
    }
    view_->ShowTypingFrame(text, animation_.White());
    typingTimer_.start();
}

void tWindow4Contact::StopTimers()
{
    typingTimer_.stop();
    // The interval is reset as well as the timer stopped, so TypingAnimationRunning answers false
    // afterwards.
    typingTimer_.setInterval(0);
    flashTimer_.stop();
}

tWindow4Contact::tReportOutcome tWindow4Contact::DeliveryReport(int32_t id, const tReport& report)
{
    // A second report for an id that is already waiting is not stored and answers Unknown.
    if (!marks_.Has(id) || waitingReports_.contains(id)) return tReportOutcome::Unknown;
    if (ownUnstored_.contains(id)) {
        waitingReports_.insert(id, report);
        return tReportOutcome::Waiting;
    }
    // Take removes the mark, so a repeated report for the same id answers Unknown.
    const int heading = marks_.Take(id);
    view_->Conversation().ReplacePicture(heading,
                                         QString::fromLatin1(report.banned ? kBannedPicture : kDeliveredPicture));
    return tReportOutcome::Marked;
}

std::optional<tWindow4Contact::tReport> tWindow4Contact::OwnRecordStored(int32_t id)
{
    ownUnstored_.remove(id);
    const auto waiting = waitingReports_.constFind(id);
    if (waiting == waitingReports_.constEnd()) return std::nullopt;
    const tReport report = *waiting;
    waitingReports_.erase(waiting);
    // This calls DeliveryReport again with the id no longer in ownUnstored_, so it marks the
    // message unless its mark has gone; the report is answered only when it did mark.
    if (DeliveryReport(id, report) != tReportOutcome::Marked) return std::nullopt;
    return report;
}

void tWindow4Contact::ClearConversation()
{
    view_->Conversation().Clear();
    marks_.Clear();
    waitingReports_.clear();
}

void tWindow4Contact::StartFlashing()
{
    windows_.Frontend().MessagesWaiting();
    // A timer that is already running keeps its phase, but MessagesWaiting above still runs on
    // every call.
    if (flashTimer_.isActive()) return;
    flashTimer_.setInterval(kFlashPeriodMs);
    flashTimer_.start();
}

void tWindow4Contact::FlashTick()
{
    // Every window that flashes names the contact of the first unread one.
    const tWindow4Contact* first = windows_.MarkUnreadGroups();
    // With no unread window left, flashing stops.
    if (!first) {
        flashTimer_.stop();
        return;
    }
    if (view_->IsMinimized()) view_->FlashTaskbar();
    const QString tip = windows_.TrayTip(first->Uid());
    // The two icons alternate: after the short interval the waiting icon is shown for 997 ms, then
    // the blank or locked icon for 250 ms.
    if (flashTimer_.interval() != kFlashPeriodMs) {
        flashTimer_.setInterval(kFlashPeriodMs);
        view_->SetTrayIcon(tTrayAction::Modify, IconList::MessageWaiting, tip);
    } else {
        flashTimer_.setInterval(kFlashAlternateMs);
        view_->SetTrayIcon(tTrayAction::Modify, windows_.Locked() ? IconList::Locked : IconList::Blank, tip);
    }
    windows_.Frontend().RepaintContactList();
}

void tWindow4Contact::Seen()
{
    // Nothing happens when the window is neither unread nor flashing, so WindowSeen is not called
    // again for a window already seen.
    if (!unread_ && !flashTimer_.isActive()) return;
    flashTimer_.stop();
    // The interval is reset to the long period so the next StartFlashing begins in the same phase.
    flashTimer_.setInterval(kFlashPeriodMs);
    unread_ = false;
    windows_.WindowSeen(*this);
}

QString tWindow4Contact::Quotation() const
{
    return quoteSource_.isEmpty() ? QString() : QuoteMessageText(quoteSource_);
}

tWindowPlace tWindow4Contact::Place() const
{
    tWindowPlace place = place_;
    // The view writes its geometry onto a copy of the stored switches; place_ itself is left
    // unchanged.
    view_->StorePlace(place);
    return place;
}

QString tWindow4Contact::PhotoFile() const
{
    return ContactPictureFile(windows_.Folders(), windows_.OwnUid(), uid_);
}

QString tWindow4Contact::OwnPictureFile() const
{
    const int contact = Contact();
    if (contact < 0) return {};
    return OwnPictureFor(windows_.Folders(), windows_.OwnUid(), windows_.Contacts().ContactTable[size_t(contact)]);
}

bool tWindow4Contact::PhotoChanged()
{
    uint32_t crc = FileCrc32(PhotoFile());
    // An unreadable file counts as no picture (0). For example, if the file disappears after
    // checksum 5 was kept, 0 differs from 5 and the method answers true.
    if (crc == kUnreadableCrc) crc = 0;
    if (crc == photoCrc_) return false;
    // The contact's announced checksum stays as announced: comparing the two
    // tells whether the picture must be asked for.
    photoCrc_ = crc;
    return true;
}

}  // namespace kestrava
