#pragma once
#include "app/WindowPlaces.h"
#include "messaging/DeliveryMarks.h"
#include "messaging/MessageCompose.h"
#include "messaging/TypingIndicator.h"
#include "messaging/WindowView.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrava {

class tMessageWindows;

// The message window of one contact as the engine keeps it: what is sent
// from it and how its delivery reports mark the conversation, the typing
// notices both ways, the unread flag and its flashing, and the switches the
// window file keeps. A window is created once per contact and lives as long
// as the session; closing only hides it. Main thread only.
class tWindow4Contact : public QObject {
    Q_OBJECT

public:
    static constexpr int kFlashPeriodMs = 997;
    static constexpr int kFlashAlternateMs = 250;

    tWindow4Contact(tMessageWindows& windows, int32_t uid, const tWindowPlace& place);
    ~tWindow4Contact() override;

    int32_t Uid() const { return uid_; }
    // The contact's index in the table, -1 when it is gone.
    int Contact() const;
    tWindowView& View() { return *view_; }
    void SetView(std::unique_ptr<tWindowView> view);

    // --- sending ---------------------------------------------------------------
    struct tSendResult {
        enum tOutcome { Nothing, TooLong, Sent } outcome = Nothing;
        int32_t id = 0;      // Sent: the id of the line
        qsizetype size = 0;  // TooLong: the size of the text
    };
    // What the input box holds, composed, echoed and sent. Nothing comes of
    // an empty box or a contact that is gone; a text too long for a line is
    // neither echoed, sent nor logged, so that it can stay in the box.
    tSendResult SendTypedMessage(const std::vector<tInputItem>& items, bool sentWithKeyboard);
    // Echoes a message text, sends it and queues its history record;
    // answers the id of its line, 0 when nothing was sent.
    int32_t SendMessageText(const QByteArray& text);
    // A key typed into the input box: the contact hears that the user types,
    // unless the user switched it off or the contact's typing is being shown.
    void KeyTyped();

    // --- the contact's typing ------------------------------------------------------
    void StartTypingIndicator();
    bool TypingAnimationRunning() const { return typingTimer_.interval() != 0; }
    // The departure: no animation, no flashing.
    void StopTimers();

    // --- delivery reports ----------------------------------------------------------
    // A message shows as delivered only once its own history record is on
    // disk too: a report that comes earlier waits for it.
    struct tReport {
        bool banned = false;
        bool tellUser = false;  // the receiver said the user is blocked
    };
    enum class tReportOutcome { Unknown, Marked, Waiting };
    // Marks the message the line `id` carried; Unknown when the id is unknown
    // here (an old one, a cleared conversation, an automatic answer),
    // Waiting while its own record is not stored yet.
    tReportOutcome DeliveryReport(int32_t id, const tReport& report);
    // The own record of message `id` is on disk (or was given up): a report
    // that waited for it marks the message now and is answered.
    std::optional<tReport> OwnRecordStored(int32_t id);
    // The message's own record was queued and is not on disk yet.
    void OwnRecordQueued(int32_t id) { ownUnstored_.insert(id); }
    // Empties the conversation; reports that still come mark nothing.
    void ClearConversation();
    int PendingDeliveries() const { return marks_.PendingCount(); }

    // --- unread messages -------------------------------------------------------------
    bool Unread() const { return unread_; }
    void SetUnread(bool unread) { unread_ = unread; }
    void StartFlashing();
    bool Flashing() const { return flashTimer_.isActive(); }
    int FlashInterval() const { return flashTimer_.interval(); }
    // The window was drawn: the user has seen its messages.
    void Seen();

    // --- quotation ---------------------------------------------------------------------
    // The last message the contact sent.
    const QByteArray& QuoteSource() const { return quoteSource_; }
    void SetQuoteSource(const QByteArray& text) { quoteSource_ = text; }
    // What the quotation button adds to the input box; empty when there is
    // nothing to quote.
    QString Quotation() const;

    // --- switches ------------------------------------------------------------------------
    bool TemporarySound() const { return temporarySound_; }
    void SetTemporarySound(bool on) { temporarySound_ = on; }
    bool TypingReport() const { return place_.Typing; }
    void SetTypingReport(bool on) { place_.Typing = on; }
    bool Spelling() const { return place_.Spelling; }
    void SetSpelling(bool on) { place_.Spelling = on; }
    bool Compact() const { return place_.Compact; }
    void SetCompact(bool on) { place_.Compact = on; }
    // The place and switches as the window file keeps them.
    tWindowPlace Place() const;

    // --- pictures ------------------------------------------------------------------------
    // The CRC-32 of the contact's picture the window shows; 0 for none.
    uint32_t PhotoChecksum() const { return photoCrc_; }
    // Reads the contact's picture file again; answers whether it changed,
    // and then keeps its checksum.
    bool PhotoChanged();
    QString PhotoFile() const;
    QString OwnPictureFile() const;

private:
    void TypingTick();
    void FlashTick();

    tMessageWindows& windows_;
    const int32_t uid_;
    tWindowPlace place_;
    tDeliveryMarks marks_;
    QSet<int32_t> ownUnstored_;
    QHash<int32_t, tReport> waitingReports_;
    QTimer typingTimer_;  // interval 0 while no animation runs
    tTypingAnimation animation_;
    int lastKeyMs_ = 0;  // millisecond part of the last own key press
    QTimer flashTimer_;
    bool unread_ = false;
    bool temporarySound_ = true;
    QByteArray quoteSource_;
    uint32_t photoCrc_ = 0;
    // Last, so that the view goes first: it may still speak to the window.
    std::unique_ptr<tWindowView> view_;
};

}  // namespace kestrava
