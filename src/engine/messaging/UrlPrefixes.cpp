#include "messaging/UrlPrefixes.h"

#include "base/RegularFile.h"

#include <QFile>
#include <cctype>

namespace kestrava {

namespace {

constexpr qint64 kMaxFileBytes = 64 * 1024;
constexpr size_t kMaxPrefixes = 256;

// RFC 3986: a letter, then letters, digits, "+", "-" or ".".
bool IsScheme(const QByteArray& word)
{
    if (word.isEmpty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

tUrlPrefixes DefaultUrlPrefixes()
{
    return {QByteArrayLiteral("http://"), QByteArrayLiteral("@")};
}

tUrlPrefixes ReadUrlPrefixes(const QString& path)
{
    QFile file(path);
    // Anything that does not open as a regular file gives the defaults.
    if (OpenRegularFile(file, QIODevice::ReadOnly, tLinks::Follow) != tFileCheck::Regular) return DefaultUrlPrefixes();
    // At most 64 KiB is read, and lines beyond that are ignored.
    const QByteArray content = file.read(kMaxFileBytes);
    tUrlPrefixes prefixes;
    for (const QByteArray& line : content.split('\n')) {
        // Trimming drops the CR of a CR LF line as well as any blanks.
        const QByteArray prefix = line.trimmed();
        if (prefix.isEmpty()) continue;
        prefixes.push_back(prefix);
        // The file gives at most 256 prefixes, so the list holds at most 257 once "@" is added.
        if (prefixes.size() == kMaxPrefixes) break;
    }
    if (prefixes.empty()) return DefaultUrlPrefixes();
    // "@" is always last, whatever the file lists.
    prefixes.push_back(QByteArrayLiteral("@"));
    return prefixes;
}

QStringList PrefixSchemes(const tUrlPrefixes& prefixes)
{
    QStringList schemes;
    for (const QByteArray& prefix : prefixes) {
        const qsizetype colon = prefix.indexOf(':');
        // Prefixes without a colon, such as "@", or starting with one give no scheme.
        if (colon <= 0) continue;
        const QByteArray scheme = prefix.left(colon).toLower();
        if (IsScheme(scheme) && !schemes.contains(QString::fromLatin1(scheme))) schemes << QString::fromLatin1(scheme);
    }
    return schemes;
}

}  // namespace kestrava
