// The one composer of protocol lines: header, arguments, and the choice
// between a window's open connection and the outgoing queues.
#include "app/Settings.h"
#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Random.h"
#include "contacts/ContactTable.h"
#include "net/Outbox.h"
#include "net/WindowConnection.h"

namespace kestrava {

void tOutbox::SetArguments(tNetMessage command, tArguments build)
{
    arguments_[size_t(command)] = std::move(build);
}

QByteArray tOutbox::ComposePayload(tNetMessage command, int32_t messageId, int32_t receiverUid,
                                   const QByteArray& argument) const
{
    QByteArray payload = QByteArray::number(receiverUid) + ':' + QByteArray::number(messageId) + ':' +
                         QByteArray::number(config_.ownUid) + ':' + NetMessageName(command);
    // Arguments built from own state come from the subsystem that owns it.
    if (const tArguments& build = arguments_[size_t(command)]) return payload + ':' + build(receiverUid);
    switch (command) {
        case tNetMessage::TextMessage:
        case tNetMessage::MultiMessage:
        case tNetMessage::ChatInvite:
        case tNetMessage::ChatMessage:
        case tNetMessage::Anecdote:
            return payload + ':' + EncodeBase64(argument);
        case tNetMessage::Mini_Photo:
        case tNetMessage::About:
        case tNetMessage::TextIsSpam:
        case tNetMessage::GetFilesByNet:
        case tNetMessage::FilePart:
        case tNetMessage::InetTraffic:
            return payload + ':' + argument;
        case tNetMessage::InetRequest:
            return payload + ':' + InetCharset + ':' + EncodeBase64(InetAddress) + ':' + EncodeBase64(argument);
        case tNetMessage::WaitingFile:
            return payload + ':';
        default:
            return payload;
    }
}

int32_t tOutbox::SendNetMessage(tNetMessage command, tSendMode mode, tQueueId queue, int32_t messageId,
                                int32_t receiverUid, const QByteArray& argument, const QByteArray& address)
{
    int32_t headerId = 0;
    try {
        headerId = messageId != 0 ? messageId : random_.NewId();
        const QByteArray payload = ComposePayload(command, headerId, receiverUid, argument);

        bool sent = false;
        const int contact = receiverUid != 0 ? contacts_.FindContactByUid(receiverUid) : -1;
        tWindowConnection* connection = contact >= 0 ? WindowConnection(receiverUid) : nullptr;
        if (mode == tSendMode::Direct && connection && connection->IsOpen()) {
            const QByteArray& to = connection->Address();
            sent = connection->WriteLine(payload, shared_->wireKey);
            if (sent && messageId == 0) AddWaitAnswer(*shared_, payload, to, "1");
            // Text lines queued for the same address leave on this connection
            // too. Being new requests, each awaits its answer.
            while (sent) {
                std::optional<ConnectList> next = shared_->MessageQueue.TakeFollowUp(to);
                if (!next) break;
                if (!connection->WriteLine(next->line, shared_->wireKey)) {
                    shared_->MessageQueue.PushFront(std::move(*next));  // never lost
                    sent = false;
                    break;
                }
                AddWaitAnswer(*shared_, next->line, to, "1", next->answerWait);
            }
        }

        // A refusal that is lost would make its sender resend the message
        // at every start, so it is kept like an Ok.
        const bool keepWhenUnsent = command == tNetMessage::Ok || command == tNetMessage::TextIsSpam ||
                                    command == tNetMessage::TextMessage || command == tNetMessage::MultiMessage;
        if (mode == tSendMode::Queued || (!sent && keepWhenUnsent))
            shared_->Queue(queue).Append({address, payload, messageId, clock_->SecondOfYear(), 0});
    } catch (...) {
        // The composer never reports; a failure here leaves nothing sent.
        return 0;
    }
    return headerId;
}

}  // namespace kestrava
