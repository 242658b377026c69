// Where every received main-protocol line goes: header checks, the routing
// to the command's handler, the awaited answers and the standard replies.
#include "net/Dispatcher.h"

#include "app/ErrorLog.h"
#include "base/Clock.h"
#include "base/Fields.h"
#include "base/Uid.h"
#include "contacts/Contacts.h"
#include "net/Outbox.h"

namespace kestrava {

// routes_ starts with no handlers; every command is only header-checked and replied to by the
// standard replies until On registers a handler.
tDispatcher::tDispatcher(int32_t ownUid, tContacts& contacts, tOutbox& outbox, const tSettings& settings,
                         tFrontend& frontend, const tClock& clock, tErrorLog& errorLog)
    : ownUid_(ownUid),
      contacts_(contacts),
      outbox_(outbox),
      settings_(settings),
      frontend_(frontend),
      clock_(clock),
      errorLog_(errorLog)
{
}

void tDispatcher::On(tNetMessage command, tHandler handler, int errorNumber)
{
    // The new route replaces whatever was registered for this command before.
    routes_[size_t(command)] = {std::move(handler), errorNumber};
}

tRefresh tDispatcher::DispatchNetMessage(const QByteArray& payload, const QByteArray& address)
{
    // The signal is emitted before any check, so listeners also see lines that are rejected.
    emit lineDispatched(address, payload);
    QByteArray rest = payload;
    // The header is receiver, message id, sender and command, in the order tOutbox::ComposePayload
    // writes them. A receiver of 0 is accepted as addressed to anyone.
    const auto receiver = ParseInt32(NextField(rest));
    if (!receiver || (*receiver != 0 && *receiver != ownUid_)) return {};
    const auto messageId = ParseInt32(NextField(rest));
    if (!messageId) return {};
    const auto sender = ParseInt32(NextField(rest));
    if (!sender) return {};
    // No user has such a UID; a contact under it would share a history file
    // with the service or the multi-address messages.
    if (!IsContactUid(*sender)) {
        outbox_.Diagnostics(QStringLiteral("Отклонён UID отправителя ") + QString::number(*sender));
        return {};
    }
    // An unknown command name gives nullopt; the line still goes through the awaited-answer step,
    // under kUnknownCommand.
    const std::optional<tNetMessage> command = NetMessageFromName(NextField(rest));

    const int contact = contacts_.FindContactByUid(*sender);
    if (contact >= 0) {
        tContact& c = contacts_.ContactTable[size_t(contact)];
        // Both minutes are set to the current minute of the hour, marking the contact as heard
        // from just now.
        c.SeenMinute = c.LineMinute = uint16_t(clock_.MinuteOfHour());
    }

    tHandled handled;
    if (command) {
        const tRoute& route = routes_[size_t(*command)];
        if (route.handler) {
            const tReceived line{*command, rest, *sender, *messageId, address, contact};
            // With no error number, an exception from the handler leaves the dispatch, so no
            // awaited answer is taken and no reply is sent.
            if (route.errorNumber == 0) {
                handled = route.handler(line);
            } else {
                try {
                    handled = route.handler(line);
                } catch (...) {
                    errorLog_.ErrorLog(route.errorNumber);
                }
            }
            // A refused line takes no awaited answer and gets no reply.
            if (handled.refused) return handled.refresh;
        }
    }

    // Typing notices neither settle an awaited answer nor get a reply.
    if (command == tNetMessage::Typing) return handled.refresh;
    // Take tells whether this line answers one sent earlier under the same message id; the
    // handshake replies below branch on it.
    const bool answered =
        outbox_.Shared().AwaitedAnswers.Take(*messageId, command ? uint8_t(*command) : kUnknownCommand);
    // A deferred handler replies by itself later, so no standard reply is sent here.
    if (command && !handled.deferred) Reply({*command, {}, *sender, *messageId, address, contact}, answered, handled);
    return handled.refresh;
}

void tDispatcher::Reply(const tReceived& line, bool answered, const tHandled& handled)
{
    auto reply = [&](tNetMessage answer, tSendMode mode, tQueueId queue, const QByteArray& argument = {}) {
        // Replies reuse the received message id, so the composer draws no new id and a direct
        // reply registers no awaited answer of its own.
        outbox_.SendNetMessage(answer, mode, queue, line.messageId, line.senderUid, argument, line.address);
    };
    switch (line.command) {
        case tNetMessage::Nothing:
            outbox_.Diagnostics(QStringLiteral("Nothing - Stop the queue"));
            break;
        case tNetMessage::AreYouActive:
            reply(tNetMessage::IamActive, tSendMode::Queued, tQueueId::Handshake);
            outbox_.Diagnostics(QStringLiteral("Отвечаю IamActive на AreYouActive"));
            break;
        case tNetMessage::Welcome:
            // A Welcome that answers one sent earlier moves the handshake on to About; an unasked
            // Welcome is greeted back.
            if (answered) {
                outbox_.Diagnostics(QStringLiteral("Отвечаю About на Welcome"));
                reply(tNetMessage::AboutUser, tSendMode::Queued, tQueueId::Handshake);
            } else {
                outbox_.Diagnostics(QStringLiteral("Посылаю Welcome на Welcome"));
                reply(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake);
            }
            break;
        case tNetMessage::AboutUser:
            // An About that answers one sent earlier ends the exchange with Nothing; an unasked
            // About gets an About back.
            if (answered) {
                outbox_.Diagnostics(QStringLiteral("Отвечаю Nothing на About"));
                reply(tNetMessage::Nothing, tSendMode::Queued, tQueueId::Handshake);
            } else {
                outbox_.Diagnostics(QStringLiteral("Посылаю About на About"));
                reply(tNetMessage::AboutUser, tSendMode::Queued, tQueueId::Handshake);
            }
            break;
        case tNetMessage::TextMessage:
            // Both replies go Direct. Ok and TextIsSpam are kept in the queue by the composer when
            // they cannot be written, so the sender does not resend the text.
            if (handled.accepted)
                reply(tNetMessage::Ok, tSendMode::Direct, tQueueId::Message);
            else
                reply(tNetMessage::TextIsSpam, tSendMode::Direct, tQueueId::Message, handled.senderBlocked ? "1" : "0");
            break;
        default:
            break;
    }
}

}  // namespace kestrava
