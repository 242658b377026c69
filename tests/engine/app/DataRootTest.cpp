/*
 * Checks how the common data root is chosen from its sources and that the workstation's folders
 * take their data folder from it. Each case fills a tDataRootSources and asks CommonDataRoot for
 * the root. The result is compared either as a path or as the text of the tDataRootError thrown,
 * so the order of preference and its failures sit in one table.
 */
#include "app/DataRoot.h"
#include "app/Folders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

using namespace kestrava;

namespace {

// Answers the root, or the error text prefixed with "error: ".
QString RootOrError(const tDataRootSources& sources)
{
    // Turning the thrown error into returned text lets one table hold both kinds of outcome.
    try {
        return CommonDataRoot(sources);
    } catch (const tDataRootError& error) {
        return QStringLiteral("error: ") + QString::fromUtf8(error.what());
    }
}

}  // namespace

TEST(DataRoot, ChoosesTheFirstUsablePlace)
{
    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    // Lies inside the temporary folder but is never created, so a system root here is unusable and
    // the choice falls through.
    const QString missing = system.path() + QStringLiteral("/missing");
    const QString fails = QStringLiteral("error: Shell function SHGetSpecialFolderPath fails.");
    const QString empty = QStringLiteral("error: Shell function SHGetSpecialFolderPath return an empty string.");
    const QString relative = QDir::current().absoluteFilePath(QStringLiteral("rel/data")) + u'/';

    // Cases run from most to least preferred. An explicit setting, even a blank one, ends the
    // search. An existing system root comes next, then an absolute data home (a relative one is
    // skipped), then the home folder; with none of them the root is an error. Every root found
    // ends in a separator, e.g. rel/data becomes the current folder's rel/data/.
    const struct {
        const char* name;
        std::optional<QString> kestravaData;
        QString systemRoot;
        std::optional<QString> xdgDataHome;
        QString home;
        QString expected;
    } cases[] = {
        {"explicit wins", QStringLiteral("/srv/k"), system.path(), QStringLiteral("/x"), QStringLiteral("/home/u"),
         QStringLiteral("/srv/k/")},
        {"explicit keeps its separator", QStringLiteral("/srv/k/"), missing, {}, {}, QStringLiteral("/srv/k/")},
        {"explicit relative made absolute", QStringLiteral("rel/data"), missing, {}, {}, relative},
        {"explicit blank", QStringLiteral("  "), system.path(), {}, QStringLiteral("/home/u"), empty},
        {"explicit empty", QString(), system.path(), {}, QStringLiteral("/home/u"), empty},
        {"writable system root",
         {},
         system.path(),
         QStringLiteral("/x"),
         QStringLiteral("/home/u"),
         system.path() + u'/'},
        {"data home",
         {},
         missing,
         QStringLiteral("/x/share"),
         QStringLiteral("/home/u"),
         QStringLiteral("/x/share/kestrava/")},
        {"relative data home ignored",
         {},
         missing,
         QStringLiteral("share"),
         QStringLiteral("/home/u"),
         QStringLiteral("/home/u/.local/share/kestrava/")},
        {"home", {}, missing, {}, QStringLiteral("/home/u"), QStringLiteral("/home/u/.local/share/kestrava/")},
        {"nothing", {}, missing, {}, QString(), fails},
    };
    for (const auto& c : cases) {
        tDataRootSources sources;
        sources.kestravaData = c.kestravaData;
        sources.systemRoot = c.systemRoot;
        sources.xdgDataHome = c.xdgDataHome;
        sources.home = c.home;
        EXPECT_EQ(RootOrError(sources), c.expected) << c.name;
    }
}

TEST(DataRoot, IsTheWorkstationsDataFolder)
{
    // Whether the variable was set at all is kept too, so a variable set to empty is restored as
    // such and later tests see the environment unchanged.
    const QByteArray saved = qgetenv("KESTRAVA_DATA");
    const bool wasSet = qEnvironmentVariableIsSet("KESTRAVA_DATA");
    qputenv("KESTRAVA_DATA", "/srv/kestrava/");
    const tFolders folders = tFolders::ForWorkstation(QStringLiteral("/opt/kestrava"));
    if (wasSet)
        qputenv("KESTRAVA_DATA", saved);
    else
        qunsetenv("KESTRAVA_DATA");

    // The data folder drops the root's trailing separator, and a user folder is the uid inside it.
    EXPECT_EQ(folders.DataFolder(), QStringLiteral("/srv/kestrava"));
    EXPECT_EQ(folders.UserFolder(12345678), QStringLiteral("/srv/kestrava/12345678"));
}
