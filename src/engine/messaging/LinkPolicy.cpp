#include "messaging/LinkPolicy.h"

#include "base/RegularFile.h"
#include "messaging/MessageText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kestrava {

namespace {

// Names that the desktop would run rather than show.
bool RunnableName(const QString& path)
{
    // Only the text after the last dot of the last path part counts, lowercased:
    // "/tmp/setup.tar.SH" gives "sh" and is runnable, while a name without a dot never is.
    static const QStringList kSuffixes = {
        QStringLiteral("desktop"),  QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"),      QStringLiteral("ksh"), QStringLiteral("py"),   QStringLiteral("pl"),
        QStringLiteral("rb"),       QStringLiteral("php"), QStringLiteral("run"),  QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("exe"), QStringLiteral("com"),  QStringLiteral("bat"),
        QStringLiteral("cmd"),      QStringLiteral("msi"), QStringLiteral("ps1"),  QStringLiteral("vbs"),
        QStringLiteral("js"),       QStringLiteral("jar"), QStringLiteral("lnk"),  QStringLiteral("scr"),
    };
    // With no slash, lastIndexOf gives -1, so mid(0) keeps the whole path as the name.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && kSuffixes.contains(name.mid(dot + 1).toLower());
}

// Trailing slashes go first, so "/a/b/" gives "/a"; a path whose only slash is the leading one, or
// that has none, gives "/".
QString ParentPath(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

// smb://server/share/path; a runnable file gives its folder.
QUrl NetworkUrl(const QString& host, const QString& path)
{
    // An empty host returns an invalid URL, which every caller treats as a refusal.
    if (host.isEmpty()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(host);
    // An empty path, as from a bare "\\server", is not runnable and stays empty.
    url.setPath(RunnableName(path) ? ParentPath(path) : path);
    return url;
}

// "\\server\share\path" without its two leading backslashes.
QUrl UncUrl(const QString& unc)
{
    QString rest = unc;
    // "server\share\dir" becomes host "server" and path "/share/dir"; with no separator, the whole
    // rest is the host.
    rest.replace(u'\\', u'/');
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) return NetworkUrl(rest, QString());
    return NetworkUrl(rest.left(slash), rest.mid(slash));
}

QUrl LocalFileUrl(const QString& path, const tFileProbe& probe)
{
    // A relative path would be taken from wherever the program runs.
    if (!path.startsWith(u'/')) return {};
    const tFileFacts facts = probe(path);
    // A missing file is refused instead of being opened as its folder.
    if (!facts.exists) return {};
    if (facts.folder) return QUrl::fromLocalFile(path);
    // Anything that is not a plain file, such as a device, pipe or socket, also opens only its
    // folder.
    if (!facts.regular || facts.executable || facts.shebang || RunnableName(path))
        return QUrl::fromLocalFile(ParentPath(path));
    return QUrl::fromLocalFile(path);
}

QUrl FileLinkUrl(const QString& target, const tFileProbe& probe)
{
    // LinkUrl calls this only when the scheme, in any case, is "file", so the first five
    // characters are always "file:".
    const QString rest = target.mid(5);  // after "file:"
    if (rest.startsWith(QStringLiteral("//\\\\"))) return UncUrl(rest.mid(4));
    if (rest.startsWith(QStringLiteral("\\\\"))) return UncUrl(rest.mid(2));
    const QUrl url(target);
    if (!url.isValid()) return {};
    const QString host = url.host();
    // A host other than localhost (in any case) is a network share; its decoded path is used, so
    // "%20" arrives as a blank.
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
        return NetworkUrl(host, url.path(QUrl::FullyDecoded));
    return LocalFileUrl(url.path(QUrl::FullyDecoded), probe);
}

}  // namespace

// Fills the facts that LocalFileUrl checks; the default probe of LinkUrl and OpenLink.
tFileFacts ProbeFile(const QString& path)
{
    tFileFacts facts;
    const QFileInfo info(path);
    facts.exists = info.exists();
    facts.folder = info.isDir();
    facts.regular = info.isFile();
    // Execute permission is only looked at for a plain file; folders keep it false.
    facts.executable = facts.regular && info.isExecutable();
    if (facts.regular) {
        QFile file(path);
        // Swapped for a FIFO since the look above, it must not hold the window.
        facts.shebang =
            OpenRegularFile(file, QIODevice::ReadOnly, tLinks::Follow) == tFileCheck::Regular && file.read(2) == "#!";
    }
    return facts;
}

QUrl LinkUrl(const QString& target, const QStringList& extraSchemes, const tFileProbe& probe)
{
    // Stripping comes before trimming, so blanks hidden behind control characters are trimmed as
    // well.
    const QString t = StripControlChars(target).trimmed();
    if (t.isEmpty()) return {};
    // A leading "\\" is taken as a UNC path before the patterns below, which would not accept the
    // backslashes.
    if (t.startsWith(QStringLiteral("\\\\"))) return UncUrl(t.mid(2));

    static const QRegularExpression kMailAddress(
        QStringLiteral("^[^@\\s:/\\\\]+@[^@\\s:/\\\\.]+(\\.[^@\\s:/\\\\.]+)+$"));
    if (kMailAddress.match(t).hasMatch()) return QUrl(QStringLiteral("mailto:") + t);
    if (t.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) {
        const QUrl url(QStringLiteral("http://") + t);
        return url.isValid() && !url.host().isEmpty() ? url : QUrl();
    }

    // A scheme starts with a letter and ends at the first colon, so "c:\x" has scheme "c" and is
    // refused unless extraSchemes holds it.
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = kScheme.match(t);
    if (!match.hasMatch()) return {};
    const QString scheme = match.captured(1).toLower();
    if (scheme == u"file") return FileLinkUrl(t, probe);

    const QUrl url(t);
    if (!url.isValid()) return {};
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp") return url.host().isEmpty() ? QUrl() : url;
    if (scheme == u"smb") return NetworkUrl(url.host(), url.path(QUrl::FullyDecoded));
    if (scheme == u"mailto") return url.path().isEmpty() ? QUrl() : url;
    // The scheme has been lowercased, so extraSchemes only matches entries written in lowercase.
    if (extraSchemes.contains(scheme)) return url;
    return {};
}

bool OpenLink(const QString& target, const QStringList& extraSchemes, tLinkOpener& opener, const tFileProbe& probe)
{
    // The opener is never called for a refused link.
    const QUrl url = LinkUrl(target, extraSchemes, probe);
    return url.isValid() && opener.OpenUrl(url);
}

}  // namespace kestrava
