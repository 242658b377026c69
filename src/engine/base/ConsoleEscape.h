#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace kestrava {

// One field of a console event that carries outside bytes (a peer's name or
// text, a file name, a payload, a path), so that one event is always one
// line and no peer can print an event of its own: a backslash becomes "\\",
// a line feed "\n", a carriage return "\r", a tab "\t", every other control
// character (C0, DEL, C1) "\xHH", and the Unicode line and paragraph
// separators "\u2028" and "\u2029". Any other text is left as it is.
// With crLfIsOneBreak a CR LF pair is one "\n", for texts whose line breaks
// are CR LF.
QString ConsoleEscape(QStringView text, bool crLfIsOneBreak = false);

// The text a field stood for; nullopt for an escape that ConsoleEscape never
// writes.
std::optional<QString> ConsoleUnescape(QStringView field);

// The last guard of a console line: whatever could still break it (control
// characters but the tab that separates fields, and the line separators)
// shown as escapes, backslashes left as they are, so that a line whose
// fields are escaped stays the same.
QString ConsoleLine(QStringView line);

}  // namespace kestrava
