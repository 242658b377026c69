// The data folder's rights: private to one account, or shared by the
// workstation's group; never anything for others. Earlier versions opened
// the folder to everyone; start-up tightens what they left.
#include "app/FolderAccess.h"
#include "app/PosixAcl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kestrava;

namespace {

mode_t Mode(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

void SetMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sets the process umask for a scope.
struct tUmask {
    explicit tUmask(mode_t mask) : saved(::umask(mask)) {}
    ~tUmask() { ::umask(saved); }
    mode_t saved;
};

// A data folder as an earlier version left it: everything open to everyone,
// by mode and, where the file system keeps them, by access lists that new
// files inherit; and a link to a file outside the folder.
class FolderAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("Kestrava"));
        user = folder + QStringLiteral("/12345678");
        ASSERT_TRUE(QDir().mkpath(user + QStringLiteral("/History")));
        Write(folder + QStringLiteral("/kestrava.dat"), "key");
        Write(user + QStringLiteral("/12345678.dat"), "registration");
        Write(user + QStringLiteral("/History/23456789.hst"), "history");
        outside = dir.filePath(QStringLiteral("outside"));
        Write(outside, "not ours");
        SetMode(outside, 0666);
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                            QFile::encodeName(user + QStringLiteral("/link")).constData()),
                  0);
        for (const QString& f : {folder, user, user + QStringLiteral("/History")}) SetMode(f, 0777);
        for (const QString& f : Files()) SetMode(f, 0666);
        const std::vector<tAclEntry> everyone{{tAclEntry::UserObj, tAclEntry::All},
                                              {tAclEntry::GroupObj, tAclEntry::All},
                                              {tAclEntry::Other, tAclEntry::All}};
        acls = WriteAcl(folder, tAclKind::Default, everyone);
    }

    QStringList Files() const
    {
        return {folder + QStringLiteral("/kestrava.dat"), user + QStringLiteral("/12345678.dat"),
                user + QStringLiteral("/History/23456789.hst")};
    }
    QStringList Folders() const { return {folder, user, user + QStringLiteral("/History")}; }

    QTemporaryDir dir;
    QString folder, user, outside;
    bool acls = false;
};

}  // namespace

TEST_F(FolderAccess, APrivateFolderIsTheOwnersAlone)
{
    EXPECT_EQ(SharingOf(folder), tFolderSharing::Private);
    ASSERT_TRUE(TightenFolder(folder, tFolderSharing::Private));
    for (const QString& f : Folders()) EXPECT_EQ(Mode(f), 0700u) << f.toStdString();
    for (const QString& f : Files()) EXPECT_EQ(Mode(f), 0600u) << f.toStdString();
    EXPECT_EQ(Mode(outside), 0666u) << "a link is never followed";
    if (!acls) GTEST_SKIP() << "this file system keeps no access lists";
    EXPECT_EQ(ReadAcl(folder, tAclKind::Default), std::vector<tAclEntry>{});
    // What is created afterwards follows the umask start-up sets.
    tUmask mask(mode_t(CreationMask(tFolderSharing::Private)));
    Write(folder + QStringLiteral("/new"), "x");
    EXPECT_EQ(Mode(folder + QStringLiteral("/new")), 0600u);
}

TEST_F(FolderAccess, ASharedFolderIsTheGroupsAndItsFoldersPassTheGroupOn)
{
    SetMode(folder, 02777);
    EXPECT_EQ(SharingOf(folder), tFolderSharing::Shared);
    // Every member logs in as any registered user: the group gets what the
    // owner has, so that a file one account made stays usable by another.
    SetMode(Files()[2], 0604);
    // Files made before the folder was shared belong to their maker's group;
    // they join the folder's (root may give the folder any group).
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), group), 0);
    SetMode(folder, 02777);
    ASSERT_TRUE(TightenFolder(folder, tFolderSharing::Shared));
    for (const QString& f : Folders()) EXPECT_EQ(Mode(f), 02770u) << f.toStdString();
    for (const QString& f : Files()) EXPECT_EQ(Mode(f), 0660u) << f.toStdString();
    for (const QString& f : Files() + Folders()) {
        struct stat info {};
        ::lstat(QFile::encodeName(f).constData(), &info);
        EXPECT_EQ(info.st_gid, group) << f.toStdString();
    }
    EXPECT_EQ(Mode(outside), 0666u);
    if (!acls) GTEST_SKIP() << "this file system keeps no access lists";
    const auto inherited = ReadAcl(folder, tAclKind::Default);
    ASSERT_TRUE(inherited);
    for (const tAclEntry& entry : *inherited) {
        if (entry.tag == tAclEntry::Other) {
            EXPECT_EQ(entry.perm, 0);
        }
    }
    tUmask mask(mode_t(CreationMask(tFolderSharing::Shared)));
    Write(folder + QStringLiteral("/new"), "x");
    EXPECT_EQ(Mode(folder + QStringLiteral("/new")) & 0007, 0u);
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/87654321")));
    EXPECT_EQ(Mode(folder + QStringLiteral("/87654321")) & 02007, 02000u);
}

TEST_F(FolderAccess, NamedEntriesGoFromAPrivateFolderAndStayInASharedOne)
{
    const std::vector<tAclEntry> named{
        {tAclEntry::UserObj, tAclEntry::All},      {tAclEntry::GroupObj, tAclEntry::All},
        {tAclEntry::Group, tAclEntry::Read, 4321}, {tAclEntry::Mask, tAclEntry::All},
        {tAclEntry::Other, tAclEntry::All},
    };
    if (!WriteAcl(user, tAclKind::Access, named)) GTEST_SKIP() << "this file system keeps no access lists";
    ASSERT_TRUE(WriteAcl(folder, tAclKind::Access, named));
    ASSERT_TRUE(TightenFolder(folder, tFolderSharing::Shared));
    EXPECT_EQ(ReadAcl(folder, tAclKind::Access), (std::vector<tAclEntry>{{tAclEntry::UserObj, tAclEntry::All},
                                                                         {tAclEntry::GroupObj, tAclEntry::All},
                                                                         {tAclEntry::Group, tAclEntry::Read, 4321},
                                                                         {tAclEntry::Mask, tAclEntry::All},
                                                                         {tAclEntry::Other, 0}}));
    ASSERT_TRUE(TightenFolder(folder, tFolderSharing::Private));
    EXPECT_EQ(ReadAcl(user, tAclKind::Access), std::vector<tAclEntry>{});
    EXPECT_EQ(Mode(user), 0700u);
}

// Another local account, where the machine lets the test be one: root runs
// a reader as "nobody". The temporary folder is opened to all, so that only
// the data folder's own rights stand in the way.
TEST_F(FolderAccess, AnotherAccountCannotReadAPrivateFolder)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty()) GTEST_SKIP() << "needs root and setpriv to act as another account";
    SetMode(dir.path(), 0755);
    auto readAsNobody = [&](const QString& path) {
        QProcess cat;
        cat.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral("cat"), path});
        EXPECT_TRUE(cat.waitForFinished(10000));
        return cat.exitStatus() == QProcess::NormalExit && cat.exitCode() == 0 ? cat.readAllStandardOutput()
                                                                               : QByteArray("<refused>");
    };
    // The lax folder is open: the test would prove nothing otherwise.
    ASSERT_EQ(readAsNobody(Files()[1]), "registration");
    ASSERT_TRUE(TightenFolder(folder, tFolderSharing::Private));
    for (const QString& f : Files()) EXPECT_EQ(readAsNobody(f), "<refused>") << f.toStdString();
    EXPECT_EQ(readAsNobody(outside), "not ours");
}
