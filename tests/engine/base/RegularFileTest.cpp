// The one guard through which data-folder files are opened: nothing under a
// file's name may block an open or lead elsewhere through a link.
#include "base/IniLines.h"
#include "base/RegularFile.h"
#include "contacts/ContactsFileDisk.h"
#include "engine/app/FileFixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <functional>

namespace kestrava {
namespace {

// Fixture helpers that create a FIFO or a symlink under the fixture's folder and return the path,
// and read a path's mode without following links.
class RegularFile : public test::tFileFixture {
protected:
    QString Fifo(const QString& name) const
    {
        const QString path = Path(name);
        // EXPECT, not ASSERT: a failed mkfifo is reported but the path is still returned, so the
        // case runs on.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
    QString Link(const QString& name, const QString& target) const
    {
        const QString path = Path(name);
        // symlink(target, path): the new entry at path points at target.
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    }
    static mode_t Mode(const QString& path)
    {
        // Zero-initialised, so if lstat fails the mode is 0 rather than garbage.
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode;
    }
};

TEST_F(RegularFile, OnlyARegularFileOpensAndNothingWaits)
{
    const QString target = Put(QStringLiteral("target"), "content");
    struct tCase {
        const char* name;
        std::function<QString()> make;
        tFileCheck refusingLinks, followingLinks;
    };
    // Each case gives the expected check twice: with the default, which refuses links, and with
    // tLinks::Follow. A dangling link is NotRegular when links are refused but Missing when they
    // are followed.
    const tCase cases[] = {
        {"regular file", [&] { return target; }, tFileCheck::Regular, tFileCheck::Regular},
        {"missing", [&] { return Path(QStringLiteral("missing")); }, tFileCheck::Missing, tFileCheck::Missing},
        {"FIFO", [&] { return Fifo(QStringLiteral("fifo")); }, tFileCheck::NotRegular, tFileCheck::NotRegular},
        {"link to a regular file", [&] { return Link(QStringLiteral("link"), target); }, tFileCheck::NotRegular,
         tFileCheck::Regular},
        {"link to a FIFO", [&] { return Link(QStringLiteral("fifolink"), Fifo(QStringLiteral("fifo2"))); },
         tFileCheck::NotRegular, tFileCheck::NotRegular},
        {"dangling link", [&] { return Link(QStringLiteral("dangling"), Path(QStringLiteral("nowhere"))); },
         tFileCheck::NotRegular, tFileCheck::Missing},
        {"folder",
         [&] {
             QDir().mkpath(Path(QStringLiteral("folder")));
             return Path(QStringLiteral("folder"));
         },
         tFileCheck::NotRegular, tFileCheck::NotRegular},
        {"device", [] { return QStringLiteral("/dev/null"); }, tFileCheck::NotRegular, tFileCheck::NotRegular},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        // Append is paired with WriteOnly so that a write open that is wrongly allowed would still
        // not truncate the target.
        const QIODevice::OpenMode modes[] = {QIODevice::ReadOnly, QIODevice::WriteOnly | QIODevice::Append};
        for (QIODevice::OpenMode mode : modes) {
            const bool reading = mode == QIODevice::ReadOnly;
            // Writing creates a missing file: that case has its own test.
            if (c.refusingLinks == tFileCheck::Missing && !reading) continue;
            QFile file(path);
            EXPECT_EQ(OpenRegularFile(file, mode), c.refusingLinks);
            // A refused open must leave the QFile closed, so only Regular means open.
            EXPECT_EQ(file.isOpen(), c.refusingLinks == tFileCheck::Regular);
            // Same reason as the skip above: a followed write open of a missing target would
            // create it.
            if (c.followingLinks == tFileCheck::Missing && !reading) continue;
            QFile followed(path);
            EXPECT_EQ(OpenRegularFile(followed, mode, tLinks::Follow), c.followingLinks);
        }
        // CheckRegularFile inspects the path without opening it and must agree with the
        // refusing-links column.
        EXPECT_EQ(CheckRegularFile(path), c.refusingLinks);
    }
    // Nothing was written through a link or truncated by a refused open.
    EXPECT_EQ(Take(target), "content");
}

TEST_F(RegularFile, TruncationOnlyHappensToARegularFile)
{
    const QString target = Put(QStringLiteral("target"), "content");
    const QString link = Link(QStringLiteral("link"), target);
    QFile viaLink(link);
    // Truncate through a link is refused before anything touches the target, so the target still
    // holds "content".
    EXPECT_EQ(OpenRegularFile(viaLink, QIODevice::WriteOnly | QIODevice::Truncate), tFileCheck::NotRegular);
    EXPECT_EQ(Take(target), "content");
    QFile direct(target);
    // A plain WriteOnly open of the regular file truncates it: writing "new" leaves exactly "new",
    // not "newtent".
    ASSERT_EQ(OpenRegularFile(direct, QIODevice::WriteOnly), tFileCheck::Regular);
    direct.write("new");
    direct.close();
    EXPECT_EQ(Take(target), "new");
}

TEST_F(RegularFile, NewFilesAreTheOwnersOrTheSharedFoldersGroups)
{
    // A zero umask makes the created files' modes depend only on FileModeFor. The old mask is
    // restored after both opens.
    const mode_t saved = ::umask(0);
    const QString shared = Path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // 02770 sets the group-inherit bit plus full access for owner and group.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    // The fixture folder gives owner-only 0600, and the 02770 folder gives 0660 so its group can
    // share new files.
    EXPECT_EQ(FileModeFor(Path(QString())), 0600u);
    EXPECT_EQ(FileModeFor(shared), 0660u);
    const QString ownPath = Path(QStringLiteral("own.err")), groupPath = shared + QStringLiteral("/group.err");
    QFile own(ownPath), group(groupPath);
    EXPECT_EQ(OpenRegularFile(own, QIODevice::WriteOnly | QIODevice::Append), tFileCheck::Regular);
    EXPECT_EQ(OpenRegularFile(group, QIODevice::WriteOnly | QIODevice::Append), tFileCheck::Regular);
    ::umask(saved);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(Mode(ownPath) & 07777, 0600u);
    EXPECT_EQ(Mode(groupPath) & 07777, 0660u);
}

// The readers built on the guard: a FIFO or a link under the name of the
// settings or the contacts file reads as unreadable at once.
TEST_F(RegularFile, SettingsAndContactsReadersRefuseFifosAndLinks)
{
    const QString settings = Put(QStringLiteral("real.ini"), "[Startup]\r\nDelay=3\r\n");
    const QString contacts = Put(QStringLiteral("real.grp"), "General,1\r\n");
    // A FIFO and a link to the real settings file both read as Unusable, which is a different
    // state from Missing (see below).
    for (const QString& path : {Fifo(QStringLiteral("fifo.ini")), Link(QStringLiteral("link.ini"), settings)}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(LoadIniBytes(path).state, tIniBytes::Unusable);
    }
    EXPECT_EQ(LoadIniBytes(settings).state, tIniBytes::Loaded);
    EXPECT_EQ(LoadIniBytes(Path(QStringLiteral("none.ini"))).state, tIniBytes::Missing);
    for (const QString& path : {Fifo(QStringLiteral("fifo.grp")), Link(QStringLiteral("link.grp"), contacts)}) {
        SCOPED_TRACE(path.toStdString());
        // A refused contacts file yields no value at all, while a missing one (see below) yields
        // an empty QByteArray.
        EXPECT_FALSE(ReadContactsFileBytes(path));
    }
    EXPECT_EQ(ReadContactsFileBytes(contacts), QByteArray("General,1\r\n"));
    EXPECT_EQ(ReadContactsFileBytes(Path(QStringLiteral("none.grp"))), QByteArray());
}

}  // namespace
}  // namespace kestrava
