#pragma once
#include <QByteArray>
#include <QString>

namespace kestrava {

// The longest file name the file system takes, in bytes of UTF-8.
inline constexpr int kMaxNameBytes = 255;

// A name that a peer sent (Windows-1251), made safe to store: "/", "\" and
// control bytes become "_", an empty name, "." and ".." become a neutral
// name, and the result is cut to kMaxNameBytes on a character boundary,
// keeping the extension.
QString IncomingFileName(const QByteArray& name);

// The name cut to maxBytes of UTF-8 on a character boundary, the extension
// kept where it fits.
QString FitName(const QString& name, int maxBytes);

// "name (n).ext" for n > 1; the name itself for n <= 1. Fitted to maxBytes.
QString NumberedName(const QString& name, int n, int maxBytes);

// A local file's name as it goes on the wire: Windows-1251, with ":" and "\"
// (which would cut or misplace it), control characters and characters that
// Windows-1251 cannot carry replaced by "_".
QByteArray OutgoingFileName(const QString& name);

}  // namespace kestrava
