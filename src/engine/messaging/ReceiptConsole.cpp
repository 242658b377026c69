/*
 * Turns the console's command lines into calls on the settings, the contact settings file and the
 * outbox, and turns each signal of the receipt and the service messages into one printed event
 * line. The constructor wires the events, so they are printed from then on. Command() splits a
 * line into words and picks the handler by its first word, in any case. Each known verb answers
 * true even when it prints an error, and only an empty line or an unknown verb answers false.
 * Texts coming from the console are converted to Windows-1251 before they reach the engine.
 */
#include "messaging/ReceiptConsole.h"

#include "app/SettingsFile.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "contacts/ContactSettings.h"
#include "contacts/ContactSettingsFile.h"
#include "contacts/Contacts.h"
#include "messaging/MessageConsole.h"
#include "messaging/Receipt.h"
#include "messaging/ServiceMessages.h"
#include "net/Outbox.h"

#include <QStringList>

namespace kestrava {

namespace {

// Service and anecdote texts arrive as QString, so they are first turned into the same bytes a
// message carries and then shown the same way.
QString Readable(const QString& text)
{
    return ReadableMessageText(ToCp1251(text));
}

QLatin1StringView YesNo(bool on)
{
    return QLatin1StringView(on ? "yes" : "no");
}

}  // namespace

tReceiptConsole::tReceiptConsole(const tParts& parts, tSetIdleSource* idle, tPrint print, QObject* parent)
    : QObject(parent), p_(parts), idle_(idle), print_(std::move(print))
{
    const tReceipt& receipt = p_.receipt;
    // The bytes go out twice: in Base64, so a script gets them exactly, and as readable text after
    // it.
    connect(&receipt, &tReceipt::messageReceived, this, [this](int32_t uid, int32_t id, const QByteArray& text) {
        print_(QStringLiteral("message %1 %2 ").arg(uid).arg(id) + QString::fromLatin1(EncodeBase64(text)) + u' ' +
               ReadableMessageText(text));
    });
    connect(&receipt, &tReceipt::refused, this, [this](int32_t uid, int32_t id, bool told) {
        print_(QStringLiteral("refused %1 %2 %3").arg(uid).arg(id).arg(told ? 1 : 0));
    });
    connect(&receipt, &tReceipt::deferred, this,
            [this](int32_t uid, int32_t id) { print_(QStringLiteral("deferred %1 %2").arg(uid).arg(id)); });
    connect(&receipt, &tReceipt::duplicate, this,
            [this](int32_t uid, int32_t id) { print_(QStringLiteral("duplicate %1 %2").arg(uid).arg(id)); });
    connect(&receipt, &tReceipt::unstored, this,
            [this](int32_t uid, int32_t id) { print_(QStringLiteral("unstored %1 %2").arg(uid).arg(id)); });
    connect(&receipt, &tReceipt::presented, this, [this](int32_t uid, tArrivalAction action, bool sound, bool unread) {
        print_(QStringLiteral("present %1 ").arg(uid) + ArrivalActionName(action) + u' ' + YesNo(sound) + u' ' +
               YesNo(unread));
    });
    connect(&receipt, &tReceipt::autoAnswered, this, [this](int32_t uid, const QByteArray& text) {
        print_(QStringLiteral("autoanswer %1 ").arg(uid) + ReadableMessageText(text));
    });
    const tServiceMessages& service = p_.service;
    // Every service message is printed, whether the user interface shows it or only logs it.
    connect(&service, &tServiceMessages::posted, this,
            [this](const QString& text, bool) { print_(QStringLiteral("service ") + Readable(text)); });
    connect(&service, &tServiceMessages::anecdoteArrived, this, [this](int32_t uid, const QString& text, bool shown) {
        // An anecdote the user does not want shown prints nothing.
        if (shown) print_(QStringLiteral("anecdote %1 ").arg(uid) + Readable(text));
    });
}

bool tReceiptConsole::Command(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return false;
    const QString verb = words[0].toLower();
    auto error = [this](const QString& text) { print_(QStringLiteral("error ") + text); };

    if (verb == QLatin1String("idle")) {
        const tSettings& settings = p_.settings;
        const QString state = words.value(1).toLower();
        // Without an idle source, or with any word count but two, only the usage is printed.
        if (!idle_ || words.size() != 2) {
            error(QStringLiteral("idle away|na|active"));
        } else if (state == QLatin1String("away")) {
            // The settings give the absence steps in minutes and the idle source takes seconds:
            // IdleForAway 5 sets 300.
            idle_->Set(uint32_t(settings.IdleForAway) * 60);
        } else if (state == QLatin1String("na")) {
            // The larger of the two steps is used, so the "na" idle time is never below the "away"
            // one: IdleForAway 10 and IdleForNA 5 set 600 seconds.
            idle_->Set(uint32_t(std::max(settings.IdleForAway, settings.IdleForNA)) * 60);
        } else if (state == QLatin1String("active")) {
            idle_->Set(0);
        } else {
            error(QStringLiteral("idle away|na|active"));
        }
        return true;
    }
    if (verb == QLatin1String("set")) {
        // The value is taken from the line rather than from the words, so it may hold blanks.
        const QString value = line.section(u' ', 3, -1, QString::SectionSkipEmpty);
        if (words.size() < 3 || !SetUserSetting(p_.settings, words[1].toLatin1(), words[2].toLatin1(), ToCp1251(value)))
            error(QStringLiteral("set SECTION KEY VALUE: no such key, or a value it cannot take"));
        else
            print_(QStringLiteral("set ") + words[1] + u' ' + words[2]);
        return true;
    }
    if (verb == QLatin1String("spam")) {
        Spam(words, line);
        return true;
    }
    if (verb == QLatin1String("anecdote")) {
        // The literal two characters backslash and n become CR LF, the console's only way to type
        // a line break.
        QString text = line.section(u' ', 1, -1, QString::SectionSkipEmpty);
        if (text.isEmpty())
            error(QStringLiteral("anecdote TEXT"));
        else
            Anecdote(text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n")));
        return true;
    }
    if (verb == QLatin1String("raw")) {
        const QString payload = line.section(u' ', 2, -1, QString::SectionSkipEmpty);
        // The payload is read before the word count is checked, but it is only used when address
        // and payload are both present.
        if (words.size() < 3) {
            error(QStringLiteral("raw ADDRESS PAYLOAD"));
            return true;
        }
        tNetShared& shared = p_.outbox.Shared();
        // The address and the payload go straight into the shared message queue, and the pump
        // sends them at once.
        shared.MessageQueue.Append({words[1].toLatin1(), ToCp1251(payload), 1, 0, 0});
        p_.outbox.PumpAll();
        return true;
    }
    return false;
}

void tReceiptConsole::Spam(const QStringList& words, const QString& line)
{
    bool ok = false;
    // Both the UID and an on or off state are required, and the state may be written in any case.
    const int32_t uid = words.value(1).toInt(&ok);
    const QString state = words.value(2).toLower();
    if (!ok || (state != QLatin1String("on") && state != QLatin1String("off"))) {
        print_(QStringLiteral("error spam UID on|off [case] [tell-contact] [tell-me] WORD|WORD..."));
        return;
    }
    // Settings are only written for a UID already in the contact list.
    if (p_.contacts.FindContactByUid(uid) < 0) {
        print_(QStringLiteral("error no contact %1").arg(uid));
        return;
    }
    tContactSettings settings = p_.contactSettings.Settings(uid);
    settings.CheckSpam = state == QLatin1String("on");
    // All three flags start out false, so a command sets exactly the flags it names and clears the
    // rest.
    settings.SpamCaseSensitive = settings.NoticeContactAboutBan = settings.NoticeUserAboutBan = false;
    int next = 3;
    // Flags are read until the first word that is none of them, and that word starts the list:
    // "spam 7 on case a|b" sets case sensitivity and the list "a", "b".
    for (; next < words.size(); ++next) {
        const QString flag = words[next].toLower();
        if (flag == QLatin1String("case"))
            settings.SpamCaseSensitive = true;
        else if (flag == QLatin1String("tell-contact"))
            settings.NoticeContactAboutBan = true;
        else if (flag == QLatin1String("tell-me"))
            settings.NoticeUserAboutBan = true;
        else
            break;
    }
    const QString list = next < words.size() ? line.section(u' ', next, -1, QString::SectionSkipEmpty) : QString();
    // With no words after the flags, the stored list stays as it was.
    if (next < words.size()) settings.SpamList = SpamListOf(list.split(u'|'));
    if (p_.contactSettings.Save(uid, settings) == tContactSettingsFile::tSaved::Failed)
        print_(QStringLiteral("error ") + p_.contactSettings.SaveFailureText());
    else
        print_(QStringLiteral("spam %1 saved").arg(uid));
}

void tReceiptConsole::Anecdote(const QString& text)
{
    tContacts& contacts = p_.contacts;
    int sent = 0;
    // Only contacts with an on-line status are sent to, and the count printed covers only the
    // sends that answered non-zero.
    for (const tContact& c : contacts.ContactTable) {
        if (!IsOnlineStatus(c.Status)) continue;
        if (p_.outbox.SendNetMessage(tNetMessage::Anecdote, tSendMode::Queued, tQueueId::Message, 0, c.UID,
                                     ToCp1251(text), c.IP) != 0)
            ++sent;
    }
    print_(QStringLiteral("anecdote-sent %1").arg(sent));
}

}  // namespace kestrava
