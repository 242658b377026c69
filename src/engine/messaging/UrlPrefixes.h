#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrava {

// The words that make a typed word a link, in the order they are tried;
// "@" (mail addresses) is always the last. Windows-1251 bytes, compared
// case-sensitively as typed.
using tUrlPrefixes = std::vector<QByteArray>;

// The list when there is no usable prefix file: "http://" and "@".
tUrlPrefixes DefaultUrlPrefixes();

// Reads the prefix file (one prefix a line, trimmed; blank lines skipped,
// since an empty prefix would make every word a link). A missing or
// unreadable file, or one with no prefix in it, gives the default list.
// Only the first 64 KiB and 256 prefixes are read.
tUrlPrefixes ReadUrlPrefixes(const QString& path);

// The URL schemes the prefixes name ("sip:" gives "sip"), lower case: the
// link policy opens them beside the standard ones.
QStringList PrefixSchemes(const tUrlPrefixes& prefixes);

}  // namespace kestrava
