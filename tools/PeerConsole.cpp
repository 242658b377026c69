/*
 * Drives the headless workstation from a pipe. A notifier on standard input calls ReadInput, which
 * cuts the bytes into lines and passes each one to Command. Command handles the session-wide verbs
 * itself and offers every other line to the sub-consoles in turn. Attach must run before any line
 * is handled, because Command uses the session and the contact, file and settings consoles that
 * Attach creates. Each event leaves through the static Print as one flushed line, and Quit
 * announces departure and stops the Qt event loop at most once.
 */
#include "PeerConsole.h"

#include "base/ConsoleEscape.h"
#include "base/Cp1251.h"
#include "contacts/ContactSettingsConsole.h"
#include "files/FileConsole.h"
#include "messaging/HistoryConsole.h"
#include "messaging/MessageConsole.h"
#include "profiles/ProfileConsole.h"

#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>
#include <cstdio>

namespace kestrava {

tPeerConsole::tPeerConsole(QObject* parent) : QObject(parent), stdinNotifier_(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&stdinNotifier_, &QSocketNotifier::activated, this, &tPeerConsole::ReadInput);
}

tPeerConsole::~tPeerConsole() = default;

void tPeerConsole::Attach(tSession* session)
{
    session_ = session;
    // The contact console can send a Welcome to an address through the session.
    contacts_ =
        std::make_unique<tContactConsole>(session->Contacts().List(), session->Contacts().File(), *this,
                                          session->Language().TrayCaptionPrefix().trimmed(), &tPeerConsole::Print,
                                          [session](const QByteArray& address) { session->SendWelcome(address); });
    files_ = std::make_unique<tFileConsole>(session->Files(), &tPeerConsole::Print);
    contactSettings_ = std::make_unique<tContactSettingsConsole>(session->ContactSettings(), &tPeerConsole::Print);
    // These three are parented to this object, which deletes them along with itself.
    messages_ = new tMessageConsole(session->MessageWindows(), &Print, this);
    receipt_ = new tReceiptConsole({session->Settings(), session->Contacts(), session->Outbox(),
                                    session->ContactSettings(), session->Receipt(), session->Service()},
                                   &idle_, &Print, this);
    profiles_ = new tProfileConsole(session->Profiles(), session->Contacts(), session->Clock(), &Print, this);
    connect(
        &session->Dispatcher(), &tDispatcher::lineDispatched, this,
        [](const QByteArray& address, const QByteArray& payload) {
            // Each dispatched line prints as "line ADDRESS PAYLOAD", with its payload read as
            // Windows-1251 and escaped.
            Print(QStringLiteral("line ") + QString::fromLatin1(address) + u' ' + ConsoleEscape(FromCp1251(payload)));
        });
    connect(&session->Contacts(), &tContacts::contactChanged, this,
            [](int32_t uid, tStatusesOnline status, const QByteArray& address) {
                Print(QStringLiteral("contact %1 %2 %3")
                          .arg(uid)
                          .arg(QString::fromLatin1(StatusName(status)), QString::fromLatin1(address)));
            });
}

void tPeerConsole::Print(const QString& line)
{
    // Fields that carry outside text are escaped where the event is made;
    // this guard keeps any event, present or future, on its one line.
    std::fputs(ConsoleLine(line).toUtf8().constData(), stdout);
    // The flush lets a process reading the pipe see each event as soon as it is printed.
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

tDialogButton tPeerConsole::MessageDialog(const QString& text, tDialogKind kind, unsigned buttons)
{
    Print(DialogEvent(kind, text));
    // The event is printed first, then the base frontend's answer is returned.
    return tFrontend::MessageDialog(text, kind, buttons);
}

void tPeerConsole::ShowNotice(const QString& text)
{
    Print(QStringLiteral("notice ") + ConsoleEscape(text, true));
}

void tPeerConsole::PlaySound(const QString& event, const QString& file)
{
    Print(QStringLiteral("sound ") + ConsoleEscape(event.isEmpty() ? file : event));
}

void tPeerConsole::ReadInput()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // On end of input or a read error, the notifier is switched off so that it stops firing, and
    // the console quits.
    if (n <= 0) {
        stdinNotifier_.setEnabled(false);
        Quit();
        return;
    }
    pending_.append(buffer, n);
    qsizetype lf;
    // Complete lines run in order, and a tail without '\n' waits in pending_. For example, "status
    // Away\nwel" runs one command and keeps "wel".
    while ((lf = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(lf)).trimmed();
        pending_.remove(0, lf + 1);
        // Lines after a quit command are not run.
        if (!Command(line)) {
            Quit();
            return;
        }
    }
    // A command line is short; endless input without a line end is dropped.
    if (pending_.size() > 65536) {
        pending_.clear();
        Print(QStringLiteral("error command line too long"));
    }
}

void tPeerConsole::Quit()
{
    // Later calls do nothing, so the departure is announced and "bye" is printed once.
    if (quitting_) return;
    quitting_ = true;
    stdinNotifier_.setEnabled(false);
    // No departure is sent when no session was attached.
    if (session_) session_->AnnounceDeparture();
    Print(QStringLiteral("bye"));
    QCoreApplication::quit();
}

bool tPeerConsole::Command(const QString& line)
{
    // Runs of spaces separate words, and the verb is matched case-insensitively.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
    const QString verb = words[0].toLower();
    auto error = [](const QString& text) { Print(QStringLiteral("error ") + text); };

    if (verb == QLatin1String("quit")) return false;
    if ((verb == QLatin1String("welcome") || verb == QLatin1String("probe")) && words.size() == 2) {
        session_->Outbox().SendNetMessage(
            verb == QLatin1String("welcome") ? tNetMessage::Welcome : tNetMessage::AreYouActive, tSendMode::Queued,
            tQueueId::Handshake, 0, 0, {}, words[1].toLatin1());
        return true;
    }
    if (verb == QLatin1String("contacts") && words.size() == 1) {
        for (const QString& listed : ContactsListing(session_->Contacts())) Print(listed);
        // "end" marks the end of the listing.
        Print(QStringLiteral("end"));
        return true;
    }
    if (verb == QLatin1String("history")) {
        for (const QString& reply : HistoryCommand(session_->History(), words.mid(1))) Print(reply);
        return true;
    }
    if (verb == QLatin1String("flush") && words.size() == 1) {
        for (const QString& reply : FlushCommand(session_->History())) Print(reply);
        return true;
    }
    if (verb == QLatin1String("status") && words.size() == 2) {
        const auto status = StatusFromName(words[1].toLatin1());
        // A name that does not parse, or that names no online status, is refused.
        if (!status || !IsOnlineStatus(*status)) {
            error(QStringLiteral("status must be Online, Away, NotAvailable, Busy or DontDisturb"));
            return true;
        }
        session_->Presence().ChooseStatus(*status);
        return true;
    }
    if (verb == QLatin1String("xstatus") && words.size() >= 3) {
        bool ok1 = false, ok2 = false;
        const int picture1 = words[1].toInt(&ok1), picture2 = words[2].toInt(&ok2);
        // Both pictures must be numbers from 0 to 255, so "xstatus 3 300 x" is refused.
        if (!ok1 || !ok2 || picture1 < 0 || picture1 > 255 || picture2 < 0 || picture2 > 255) {
            error(QStringLiteral("xstatus PIC1 PIC2 PHRASE1|PHRASE2 (pictures 0..255)"));
            return true;
        }
        // The phrases are everything from the fourth word on, split at the first '|'. For example,
        // "xstatus 1 2 At lunch|Back soon" gives "At lunch" and "Back soon".
        const QString phrases = line.section(u' ', 3, -1, QString::SectionSkipEmpty);
        session_->Presence().SetExtendedStatus(uint8_t(picture1), uint8_t(picture2), phrases.section(u'|', 0, 0),
                                               phrases.section(u'|', 1));
        return true;
    }
    // The first console that accepts the line handles it, and none is tried after that.
    if (contacts_->Command(line) || files_->Command(line) || contactSettings_->Command(line)) return true;
    if (messages_ && messages_->Command(line)) return true;
    if (receipt_ && receipt_->Command(line)) return true;
    if (profiles_ && profiles_->Command(line)) return true;
    // An unknown line is reported escaped, and input goes on.
    error(QStringLiteral("unknown command: ") + ConsoleEscape(line));
    return true;
}

}  // namespace kestrava
