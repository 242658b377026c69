/*
 * Chooses the machine's data root from a fixed order of preferences, then turns the choice into a
 * cleaned absolute path with a trailing slash. tDataRootSources collects the inputs, so tests can
 * supply their own. The CommonDataRoot without arguments reads those inputs from the environment.
 */
#include "app/DataRoot.h"

#include <pwd.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>

namespace kestrava {

namespace {

std::optional<QString> Environment(const char* name)
{
    // Tells unset apart from set but empty, so an empty KESTRAVA_DATA still counts as set and is
    // then rejected by the blank check.
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qEnvironmentVariable(name);
}

QString AccountHome()
{
    // Looks up the effective user's password entry; when the entry or its home is missing the
    // result is an empty string.
    const struct passwd* account = ::getpwuid(::geteuid());
    return account && account->pw_dir ? QString::fromLocal8Bit(account->pw_dir) : QString();
}

bool WritableFolder(const QString& path)
{
    // The folder must exist and the effective user must be able both to write in it and to enter
    // it.
    return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

QString WithSeparator(QString path)
{
    // Adds at most one slash: "/data" becomes "/data/" and "/data/" stays as it is.
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}

}  // namespace

tDataRootSources tDataRootSources::FromEnvironment()
{
    tDataRootSources sources;
    sources.kestravaData = Environment("KESTRAVA_DATA");
    sources.xdgDataHome = Environment("XDG_DATA_HOME");
    sources.home = qEnvironmentVariable("HOME");
    // A HOME of only spaces is treated like an unset one.
    if (sources.home.trimmed().isEmpty()) sources.home = AccountHome();
    return sources;
}

QString CommonDataRoot(const tDataRootSources& sources)
{
    QString root;
    // KESTRAVA_DATA wins even when it is relative or names no existing folder.
    if (sources.kestravaData) {
        root = *sources.kestravaData;
    } else if (WritableFolder(sources.systemRoot)) {
        root = sources.systemRoot;
    } else if (sources.xdgDataHome && QDir::isAbsolutePath(*sources.xdgDataHome)) {
        root = *sources.xdgDataHome + QStringLiteral("/kestrava");
    } else if (QDir::isAbsolutePath(sources.home)) {
        root = sources.home + QStringLiteral("/.local/share/kestrava");
    } else {
        throw tDataRootError("Shell function SHGetSpecialFolderPath fails.");
    }
    // The blank check runs before the path is made absolute, because an empty value joined to the
    // current directory would no longer look blank.
    if (root.trimmed().isEmpty()) throw tDataRootError("Shell function SHGetSpecialFolderPath return an empty string.");
    // With the current directory /opt/k, the root "data/../x" becomes "/opt/k/x/".
    return WithSeparator(QDir::cleanPath(QDir::current().absoluteFilePath(root)));
}

QString CommonDataRoot()
{
    return CommonDataRoot(tDataRootSources::FromEnvironment());
}

}  // namespace kestrava
