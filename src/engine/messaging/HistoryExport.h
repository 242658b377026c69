#pragma once
#include "messaging/History.h"
#include "messaging/MessageHeading.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace kestrava {

class tHistoryBrowser;

// The text style of a record's heading: own, a contact's (also the
// multi-address file's), or the service file's.
enum class tHeadingStyle { Own = 1, Contact = 2, Service = 6 };
tHeadingStyle HeadingStyleOf(int32_t number, const tHistoryRecord& record);

// The name a heading shows for a record.
using tHeadingName = std::function<QString(const tHistoryRecord&)>;

// Saves every record the browser selected, as Windows-1251 text with CR LF
// line ends, or as RTF. Answers false when the file cannot be written; an
// existing file is replaced only once the new one is complete.
bool SaveHistoryText(tHistoryBrowser& browser, const tHeadingName& nameOf, const QString& path);
bool SaveHistoryRtf(tHistoryBrowser& browser, const tHeadingName& nameOf, const QString& path);

// A message text as plain lines: byte 31 becomes CR LF, the marks of links
// and smileys go (their texts stay), other control bytes are dropped.
QByteArray MessagePlainText(const QByteArray& messageText);
// Windows-1251 text for an RTF body: "\", "{" and "}" escaped, bytes above
// 127 as \'hh, control bytes dropped (byte 31 becomes \par).
QByteArray RtfEscape(const QByteArray& text);

}  // namespace kestrava
