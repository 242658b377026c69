/*
 * Keeps service messages and handles arriving anecdotes. Posting a service message always writes
 * it to the service history and emits posted. Only a message that is to be shown reaches the
 * frontend, and then it may play the service sound. The constructor registers ReceiveAnecdote with
 * the dispatcher, so anecdotes are handled from that point on.
 */
#include "messaging/ServiceMessages.h"

#include "app/Frontend.h"
#include "app/Settings.h"
#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "base/Uid.h"
#include "messaging/History.h"
#include "net/Dispatcher.h"

namespace kestrava {

tServiceMessages::tServiceMessages(const tSettings& settings, tHistory& history, tFrontend& frontend,
                                   const tClock& clock, QByteArray computerName, tDispatcher& dispatcher)
    : settings_(settings), history_(history), frontend_(frontend), clock_(clock), computerName_(std::move(computerName))
{
    dispatcher.On(tNetMessage::Anecdote, [this](const tReceived& line) { return ReceiveAnecdote(line); });
}

void tServiceMessages::PostServiceMessage(const QString& text, bool show)
{
    const QDateTime now = clock_.Now();
    history_.AddHistoryEntry(tHistoryKind::Service, ServiceHistoryNumber, ToCp1251(text), now);
    emit posted(text, show);
    if (!show) return;
    frontend_.PostServiceMessage(text, true);
    if (!settings_.SoundOn) return;
    // The sound is skipped when the last one played less than kSoundGapMs ago. Because lastSound_
    // is updated only when a sound plays, the gap is measured from the last sound heard: sounds at
    // 0 ms, then posts at 700 and 1100 ms give a second sound at 1100. If the clock went back, the
    // negative gap lets the sound play.
    if (lastSound_.isValid() && lastSound_.msecsTo(now) >= 0 && lastSound_.msecsTo(now) < kSoundGapMs) return;
    lastSound_ = now;
    frontend_.PlaySound(QStringLiteral("Sound7"), settings_.Sound[7]);
}

tHandled tServiceMessages::ReceiveAnecdote(const tReceived& line)
{
    // The fields are copied because NextField takes the field off the front of the array it is
    // given.
    QByteArray fields = line.fields;
    const QString text = FromCp1251(DecodeBase64(NextField(fields)));
    const bool shown = settings_.ShowAnecdote;
    emit anecdoteArrived(line.senderUid, text, shown);
    if (shown && settings_.SoundOn) frontend_.PlaySound(QStringLiteral("Sound10"), settings_.Sound[10]);
    // The administrator's workstation keeps who sends anecdotes.
    if (!settings_.SysAdmin.isEmpty() && QString::fromLatin1(computerName_.toLower()) == settings_.SysAdmin)
        history_.AddHistoryEntry(
            tHistoryKind::Service, ServiceHistoryNumber,
            ToCp1251(QStringLiteral("Получен анекдот от UID ")) + QByteArray::number(line.senderUid), clock_.Now());
    return {};
}

QString ServiceName(const QString& text)
{
    QString name = text;
    // Every character below 32 becomes a blank, byte 31 included, so the name cannot split the
    // service text into lines.
    for (QChar& c : name)
        if (c.unicode() < 32) c = u' ';
    return name;
}

}  // namespace kestrava
