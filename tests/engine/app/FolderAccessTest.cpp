#include "app/FolderAccess.h"
#include "app/PosixAcl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kestrava;

namespace {

mode_t Mode(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Sets the process umask for a scope.
struct tUmask {
    explicit tUmask(mode_t mask) : saved(::umask(mask)) {}
    ~tUmask() { ::umask(saved); }
    mode_t saved;
};

class FolderAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("Kestrava"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }

    QTemporaryDir dir;
    QString folder;
};

}  // namespace

TEST_F(FolderAccess, EveryoneGetsTheFolderAndWhatIsCreatedInside)
{
    ASSERT_TRUE(GrantEveryoneAccess(folder));
    EXPECT_EQ(Mode(folder) & 0777, 0777u);

    const auto inherited = ReadAcl(folder, tAclKind::Default);
    if (!inherited) GTEST_SKIP() << "this file system keeps no access lists; new files follow the umask";

    // A strict umask must not keep other users out of new files and folders.
    tUmask strict(077);
    const QString file = folder + QStringLiteral("/12345678.kvr");
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/12345678")));
    EXPECT_EQ(Mode(file) & 0066, 0066u);
    EXPECT_EQ(Mode(folder + QStringLiteral("/12345678")) & 0077, 0077u);
}

TEST_F(FolderAccess, NamedEntriesAreKeptAndTheOwningGroupWidened)
{
    const std::vector<tAclEntry> before{
        {tAclEntry::UserObj, tAclEntry::All}, {tAclEntry::GroupObj, 0}, {tAclEntry::Group, tAclEntry::Read, 4321},
        {tAclEntry::Mask, tAclEntry::Read},   {tAclEntry::Other, 0},
    };
    if (!WriteAcl(folder, tAclKind::Default, before) || !WriteAcl(folder, tAclKind::Access, before))
        GTEST_SKIP() << "this file system keeps no access lists";

    ASSERT_TRUE(GrantEveryoneAccess(folder));
    const std::vector<tAclEntry> after{
        {tAclEntry::UserObj, tAclEntry::All},      {tAclEntry::GroupObj, tAclEntry::All},
        {tAclEntry::Group, tAclEntry::Read, 4321}, {tAclEntry::Mask, tAclEntry::All},
        {tAclEntry::Other, tAclEntry::All},
    };
    EXPECT_EQ(ReadAcl(folder, tAclKind::Default), after);
    EXPECT_EQ(ReadAcl(folder, tAclKind::Access), after);
}

TEST_F(FolderAccess, RefusesWhatIsNotAFolder)
{
    EXPECT_FALSE(GrantEveryoneAccess(folder + QStringLiteral("/missing")));
    QFile file(folder + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(GrantEveryoneAccess(file.fileName()));
}
