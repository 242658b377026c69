// The one composer of protocol lines: header, arguments, and the choice
// between a window's open connection and the outgoing queues.
#include "app/Session.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "net/WindowConnection.h"

namespace kestrava {

namespace {

QByteArray B64(const QString& text)
{
    return EncodeBase64(ToCp1251(text));
}

}  // namespace

QByteArray tSession::WelcomeArguments() const
{
    QByteArray args = EncodeBase64(config_.userName) + ':' + EncodeBase64(config_.groupName) + ':' + computerName_ +
                      ':' + lanGroupName_ + ':' + (config_.isMale ? "1" : "0") + ':' +
                      (settings_.AllowInternet ? "1" : "0") + ':';
    return args + ChangeStatusArguments();
}

QByteArray tSession::ChangeStatusArguments() const
{
    const int picture = settings_.DisablePicture ? 0 : settings_.xStatus1 * 256 + settings_.xStatus2;
    QByteArray args = StatusName(AdvertisedStatus()) + ':' + QByteArray::number(picture) + ':';
    // Without phrases one empty field follows, so the line ends in "::".
    if (settings_.DisablePhrase) return args + ':';
    return args + B64(settings_.Phrase1) + ':' + B64(settings_.Phrase2);
}

QByteArray tSession::AboutUserArguments(int32_t) const
{
    // The pictures' checksums stay "0" until the own pictures exist.
    return B64(settings_.UserAppointment) + ':' + B64(settings_.UserPhone) + ':' +
           QByteArray::number(settings_.UserBirthday) + ":0:0";
}

QByteArray tSession::ComposePayload(tNetMessage command, int32_t messageId, int32_t receiverUid,
                                    const QByteArray& argument)
{
    QByteArray payload = QByteArray::number(receiverUid) + ':' + QByteArray::number(messageId) + ':' +
                         QByteArray::number(config_.uid) + ':' + NetMessageName(command);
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
        case tNetMessage::IamActive: {
            const uint32_t idleMinutes = autoAway_ == tAutoAwayState::Active ? 0 : IdleSeconds() / 60;
            return payload + ':' + QByteArray::number(idleMinutes);
        }
        case tNetMessage::Welcome:
            return payload + ':' + WelcomeArguments();
        case tNetMessage::AboutUser:
            return payload + ':' + AboutUserArguments(receiverUid);
        case tNetMessage::ChangeStatus:
            return payload + ':' + ChangeStatusArguments();
        case tNetMessage::InetRequest:
            return payload + ':' + InetCharset + ':' + EncodeBase64(InetAddress) + ':' + EncodeBase64(argument);
        case tNetMessage::WaitingFile:
            return payload + ':';
        default:
            return payload;
    }
}

void tSession::SendNetMessage(tNetMessage command, tSendMode mode, tQueueId queue, int32_t messageId,
                              int32_t receiverUid, const QByteArray& argument, const QByteArray& address)
{
    try {
        const int32_t headerId = messageId != 0 ? messageId : random_.NewId();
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
                AddWaitAnswer(*shared_, next->line, to, "1");
            }
        }

        const bool keepWhenUnsent =
            command == tNetMessage::Ok || command == tNetMessage::TextMessage || command == tNetMessage::MultiMessage;
        if (mode == tSendMode::Queued || (!sent && keepWhenUnsent))
            shared_->Queue(queue).Append({address, payload, messageId, clock_->SecondOfYear(), 0});
    } catch (...) {
        // The composer never reports; a failure here leaves nothing sent.
    }
}

}  // namespace kestrava
