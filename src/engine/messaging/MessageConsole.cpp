/*
 * Runs the headless message-window commands and prints window events as console lines through the
 * print callback. The constructor connects the window signals to print_, so sent, delivered,
 * typing and opened events come out as they happen. Command checks the verb and the UID and
 * rejects unknown contacts. It then calls tMessageWindows or the contact's window directly, or
 * Send, View or Click. View and Click only work when the window's view is a tRecordedView.
 * MessageEvent and ReadableMessageText turn dispatched message payloads and message bytes into
 * console lines.
 */
#include "messaging/MessageConsole.h"

#include "app/Frontend.h"
#include "base/Base64.h"
#include "base/ConsoleEscape.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "contacts/ContactConsole.h"
#include "messaging/LinkPolicy.h"
#include "messaging/MessageText.h"
#include "messaging/MessageWindows.h"
#include "net/Dispatcher.h"

#include <QStringList>

namespace kestrava {

namespace {

// Prints what the desktop would be asked to open.
class tPrintingOpener final : public tLinkOpener {
public:
    // Holds the console's print callback by reference, so the opener must not outlive it; Click
    // uses it as a local only.
    explicit tPrintingOpener(const tMessageConsole::tPrint& print) : print_(print) {}
    bool OpenUrl(const QUrl& url) override
    {
        print_(QStringLiteral("open ") + url.toString(QUrl::FullyEncoded));
        // Always reports success, so Click prints "refused" only when LinkUrl refuses the target.
        return true;
    }

private:
    const tMessageConsole::tPrint& print_;
};

// Only a positive number is a UID: "0", "-3" and "abc" give none.
std::optional<int32_t> Uid(const QString& word)
{
    bool ok = false;
    const int32_t uid = word.toInt(&ok);
    return ok && uid > 0 ? std::optional<int32_t>(uid) : std::nullopt;
}

}  // namespace

tMessageConsole::tMessageConsole(tMessageWindows& windows, tPrint print, QObject* parent)
    : QObject(parent), windows_(windows), print_(std::move(print))
{
    connect(&windows, &tMessageWindows::messageSent, this, [this](int32_t uid, int32_t id, const QByteArray& text) {
        // The text goes out as Base64, so any byte, including marks and breaks, fits on one line.
        print_(QStringLiteral("sent %1 %2 ").arg(uid).arg(id) + QString::fromLatin1(EncodeBase64(text)));
    });
    connect(&windows, &tMessageWindows::delivered, this, [this](int32_t uid, int32_t id, bool banned) {
        print_(QStringLiteral("delivered %1 %2 %3").arg(uid).arg(id).arg(banned ? "banned" : "ok"));
    });
    connect(&windows, &tMessageWindows::typingShown, this,
            [this](int32_t uid) { print_(QStringLiteral("typing %1").arg(uid)); });
    connect(&windows, &tMessageWindows::connectionOpened, this, [this](int32_t uid, bool connected) {
        print_(QStringLiteral("opened %1 %2").arg(uid).arg(connected ? "yes" : "no"));
    });
}

bool tMessageConsole::Command(const QString& line)
{
    // Empty parts are skipped, so repeated blanks do not shift the words.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    // A line with fewer than two words or another verb returns false, so it is not taken as a
    // message command.
    if (words.size() < 2) return false;
    const QString verb = words[0].toLower();
    static const QStringList kVerbs = {"open", "close", "send", "sendraw", "type", "view", "clear", "click"};
    if (!kVerbs.contains(verb)) return false;
    auto error = [this](const QString& text) { print_(QStringLiteral("error ") + text); };

    const std::optional<int32_t> uid = Uid(words[1]);
    // A bad UID still returns true: the line was a command, and its error has been printed.
    if (!uid) {
        error(QStringLiteral("not a UID: ") + words[1]);
        return true;
    }
    if (verb == QLatin1String("open")) {
        if (!windows_.OpenMessageWindow(*uid, true)) error(QStringLiteral("no contact %1").arg(*uid));
        return true;
    }
    if (verb == QLatin1String("close")) {
        windows_.CloseMessageWindow(*uid);
        return true;
    }
    // Every verb below needs an existing window; close and open are handled before this check.
    tWindow4Contact* window = windows_.WindowFor(*uid);
    if (!window) {
        error(QStringLiteral("no contact %1").arg(*uid));
        return true;
    }
    if (verb == QLatin1String("send")) {
        // The text is the rest of the line after the UID, taken from the line itself rather than
        // the split words.
        Send(*uid, line.section(u' ', 2, -1, QString::SectionSkipEmpty));
    } else if (verb == QLatin1String("sendraw") && words.size() == 3) {
        const QByteArray text = DecodeBase64(words[2].toLatin1());
        // Undecodable or empty Base64 gives an empty text, which is refused rather than sent.
        if (text.isEmpty())
            error(QStringLiteral("sendraw UID BASE64 (a text that is not empty)"));
        else
            window->SendMessageText(text);
    } else if (verb == QLatin1String("type") && words.size() == 2) {
        window->KeyTyped();
    } else if (verb == QLatin1String("view") && words.size() == 2) {
        View(*uid);
    } else if (verb == QLatin1String("clear") && words.size() == 2) {
        window->ClearConversation();
    } else if (verb == QLatin1String("click") && words.size() == 3) {
        bool ok = false;
        const int item = words[2].toInt(&ok);
        if (ok)
            Click(*uid, item);
        else
            error(QStringLiteral("click UID ITEM"));
    } else {
        error(QStringLiteral("unknown command: ") + ConsoleEscape(line));
    }
    return true;
}

void tMessageConsole::Send(int32_t uid, const QString& text)
{
    // Command calls this only after WindowFor has found a window for the uid.
    tWindow4Contact& window = *windows_.Window(uid);
    std::vector<tInputItem> items;
    // Splits on the two characters backslash and n; every paragraph is flagged as new, and the
    // composer ignores that flag on the first one.
    for (const QString& paragraph : text.split(QStringLiteral("\\n")))
        items.push_back({tInputItem::Text, paragraph, tTextStyle::NormalText, true});
    // false means sent with the button, so only a single trailing empty paragraph is left out.
    const tWindow4Contact::tSendResult result = window.SendTypedMessage(items, false);
    if (result.outcome == tWindow4Contact::tSendResult::TooLong)
        print_(DialogEvent(tDialogKind::Warning, MessageTooLongWarning(result.size)));
}

void tMessageConsole::View(int32_t uid)
{
    // Only a recorded view has lines to print; a window shown on a screen is an error.
    const auto* view = dynamic_cast<const tRecordedView*>(&windows_.Window(uid)->View());
    if (!view) {
        print_(QStringLiteral("error the window has a screen"));
        return;
    }
    const QStringList lines = view->Recorder().Lines();
    for (qsizetype i = 0; i < lines.size(); ++i) print_(QStringLiteral("item %1 ").arg(i) + lines[i]);
    print_(QStringLiteral("end"));
}

void tMessageConsole::Click(int32_t uid, int item)
{
    const auto* view = dynamic_cast<const tRecordedView*>(&windows_.Window(uid)->View());
    // Without a recorded view the list is empty, so every item number reports "no link".
    const auto& items = view ? view->Recorder().Items() : std::vector<tItemRecorder::tItem>();
    if (item < 0 || size_t(item) >= items.size() || items[size_t(item)].kind != tItemRecorder::tItem::Link) {
        print_(QStringLiteral("error item %1 is no link").arg(item));
        return;
    }
    const QString& target = items[size_t(item)].text;
    tPrintingOpener opener(print_);
    // The prefix file's schemes are the extra schemes, the same as for a click in the window.
    if (!OpenLink(target, PrefixSchemes(windows_.Prefixes()), opener))
        print_(QStringLiteral("refused ") + ConsoleEscape(target));
}

std::optional<QString> MessageEvent(const QByteArray& payload, int32_t ownUid)
{
    // The payload fields are read in order: receiver, id, sender, message kind name, then the
    // Base64 text.
    QByteArray rest = payload;
    const auto receiver = ParseInt32(NextField(rest));
    const auto id = ParseInt32(NextField(rest));
    const auto sender = ParseInt32(NextField(rest));
    // Receiver 0 and the own UID are both accepted; any missing or unparsable number drops the
    // line.
    if (!receiver || (*receiver != 0 && *receiver != ownUid) || !id || !sender) return std::nullopt;
    if (NetMessageFromName(NextField(rest)) != tNetMessage::TextMessage) return std::nullopt;
    const QByteArray text = DecodeBase64(NextField(rest));
    // The event carries the exact bytes as Base64, then the readable form after a blank.
    return QStringLiteral("message %1 %2 ").arg(*sender).arg(*id) + QString::fromLatin1(EncodeBase64(text)) + u' ' +
           ReadableMessageText(text);
}

QString ReadableMessageText(const QByteArray& text)
{
    QString readable;
    for (const tTextPiece& piece : SplitMessageText(text)) {
        if (piece.kind == tTextPiece::Break)
            readable += QStringLiteral("\\n");
        else
            readable += ConsoleEscape(FromCp1251(piece.bytes));
    }
    return readable;
}

}  // namespace kestrava
