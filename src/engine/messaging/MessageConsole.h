#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kestrava {

class tDispatcher;
class tMessageWindows;

// The message-window commands of the headless workstation, one per line,
// and the events of its windows, one per line, each led by a word. Texts
// are UTF-8 on the console. Scripts rely on this format; it only grows.
//
//   open UID           shows the contact's window and starts its connection
//                      -> opened UID yes|no once the attempt is over
//   close UID          hides the window and drops its connection
//   send UID TEXT      as typed into the window and sent with its button: a
//                      literal "\n" breaks the paragraph, links are found as
//                      the window finds them -> sent UID ID BASE64, or
//                      "dialog warning TEXT" for a text too long to send
//   sendraw UID BASE64 sends exactly these message bytes (no size limit)
//                      -> sent UID ID BASE64
//   type UID           a key pressed in the window's input box
//   view UID           the window's conversation: "item N LINE" per item
//                      (see tItemRecorder::Lines), then "end"
//   clear UID          empties the conversation
//   click UID ITEM     clicks the link that is item ITEM of the conversation
//                      -> open URL (what the desktop would be asked to open)
//                      or refused TARGET
//
// Other events: "delivered UID ID ok|banned" (a report marked a sent message), "typing UID"
// (the contact's typing is shown), "error TEXT".
class tMessageConsole : public QObject {
    Q_OBJECT

public:
    using tPrint = std::function<void(const QString& line)>;

    tMessageConsole(tMessageWindows& windows, tPrint print, QObject* parent = nullptr);

    // Runs the line when its verb is one of the commands above.
    bool Command(const QString& line);

private:
    void Send(int32_t uid, const QString& text);
    void View(int32_t uid);
    void Click(int32_t uid, int item);

    tMessageWindows& windows_;
    tPrint print_;
};

// The event of a dispatched line that carries a text message to this
// workstation; none for any other line.
std::optional<QString> MessageEvent(const QByteArray& payload, int32_t ownUid);

// A message text as one console line: texts, link targets and smiley codes
// as they are, "\n" for a line break, control bytes dropped as the message
// window drops them, and the rest escaped as ConsoleEscape does.
QString ReadableMessageText(const QByteArray& text);

}  // namespace kestrava
