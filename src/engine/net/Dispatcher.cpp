// The single entry point of every received main-protocol line.
#include "app/Session.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Fields.h"

namespace kestrava {

void tSession::DispatchNetMessage(const QByteArray& payload, const QByteArray& address)
{
    emit lineDispatched(address, payload);
    QByteArray rest = payload;
    const auto receiver = ParseInt32(NextField(rest));
    if (!receiver || (*receiver != 0 && *receiver != config_.uid)) return;
    const auto messageId = ParseInt32(NextField(rest));
    if (!messageId) return;
    const auto sender = ParseInt32(NextField(rest));
    if (!sender) return;
    const std::optional<tNetMessage> command = NetMessageFromName(NextField(rest));

    const int contact = contacts_.FindContactByUid(*sender);
    if (contact >= 0) {
        tContact& c = contacts_.ContactTable[size_t(contact)];
        c.SeenMinute = c.LineMinute = uint16_t(clock_->MinuteOfHour());
    }

    bool accepted = true;
    QByteArray notify = "0";
    if (command) {
        switch (*command) {
            case tNetMessage::IamActive:
                ReceiveIamActive(rest, contact);
                break;
            case tNetMessage::Welcome:
                if (!ContactArrival(rest, *sender, address)) return;
                break;
            case tNetMessage::AboutUser:
                if (!ReceiveAboutUser(rest, *sender)) return;
                break;
            case tNetMessage::ChangeStatus:
                try {
                    StatusChange(rest, *sender);
                } catch (...) {
                    errorLog_->ErrorLog(13);
                }
                break;
            case tNetMessage::GoodBye:
                ContactDeparture(*sender);
                break;
            case tNetMessage::TextMessage:
                accepted = ReceiveTextMessage(rest, *sender, *messageId, notify);
                break;
            default:
                HandleCommand(*command, rest, *sender, *messageId, address);
                break;
        }
    }

    if (command == tNetMessage::Typing) return;
    const bool answered = shared_->AwaitedAnswers.Take(*messageId, command ? uint8_t(*command) : kUnknownCommand);
    if (!command) return;

    auto reply = [&](tNetMessage answer, tSendMode mode, tQueueId queue, const QByteArray& argument = {}) {
        SendNetMessage(answer, mode, queue, *messageId, *sender, argument, address);
    };
    switch (*command) {
        case tNetMessage::Nothing:
            Diagnostics(QStringLiteral("Nothing - Stop the queue"));
            break;
        case tNetMessage::AreYouActive:
            reply(tNetMessage::IamActive, tSendMode::Queued, tQueueId::Handshake);
            Diagnostics(QStringLiteral("Отвечаю IamActive на AreYouActive"));
            break;
        case tNetMessage::Welcome:
            if (answered) {
                Diagnostics(QStringLiteral("Отвечаю About на Welcome"));
                reply(tNetMessage::AboutUser, tSendMode::Queued, tQueueId::Handshake);
            } else {
                Diagnostics(QStringLiteral("Посылаю Welcome на Welcome"));
                reply(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake);
            }
            break;
        case tNetMessage::AboutUser:
            if (answered) {
                Diagnostics(QStringLiteral("Отвечаю Nothing на About"));
                reply(tNetMessage::Nothing, tSendMode::Queued, tQueueId::Handshake);
            } else {
                Diagnostics(QStringLiteral("Посылаю About на About"));
                reply(tNetMessage::AboutUser, tSendMode::Queued, tQueueId::Handshake);
            }
            break;
        case tNetMessage::TextMessage:
            if (accepted)
                reply(tNetMessage::Ok, tSendMode::Direct, tQueueId::Message);
            else
                reply(tNetMessage::TextIsSpam, tSendMode::Direct, tQueueId::Message, notify);
            break;
        default:
            break;
    }
}

void tSession::ReceiveIamActive(QByteArray fields, int contact)
{
    if (contact < 0) return;
    contacts_.ContactTable[size_t(contact)].IdleMinutes = ParseInt32(NextField(fields)).value_or(0);
}

bool tSession::ReceiveAboutUser(QByteArray fields, int32_t senderUid)
{
    const QByteArray appointment = DecodeBase64(NextField(fields));
    const QByteArray phone = DecodeBase64(NextField(fields));
    const QByteArray birthday = NextField(fields);
    if (fields.isEmpty()) return false;  // the text ran out before the small picture's checksum
    const QByteArray miniCrc = NextField(fields);
    const QByteArray bigCrc = fields.isEmpty() ? QByteArray("0") : NextField(fields);
    const int index = contacts_.FindContactByUid(senderUid);
    if (index < 0) return false;
    tContact& c = contacts_.ContactTable[size_t(index)];
    // Checksums travel unsigned; the low 32 bits are kept.
    c.MiniPhotoCRC = int32_t(uint32_t(miniCrc.toLongLong()));
    c.BigPhotoCRC = int32_t(uint32_t(bigCrc.toLongLong()));
    const auto packed = ParseInt32(birthday);
    c.Birthday = packed ? UnpackDateTime(*packed) : kNoDate;
    c.Phone = phone;
    c.Appointment = appointment;
    return true;
}

bool tSession::ReceiveTextMessage(QByteArray, int32_t, int32_t, QByteArray& notify)
{
    // Receipt, spam filter and display arrive with the message windows; until
    // then every message is accepted.
    notify = "0";
    return true;
}

void tSession::HandleCommand(tNetMessage, const QByteArray&, int32_t, int32_t, const QByteArray&)
{
    // The handlers of profiles, messages, conferences, files and the relay
    // arrive with their subsystems.
}

}  // namespace kestrava
