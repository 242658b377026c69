/*
 * Tests the disk layer under the contacts file. ReplaceContactsFile writes with a .new and a .bak
 * copy beside the file, RecoverContactsFile sorts out whatever an interrupted write left, and
 * ReadContactsFileBytes tells a missing file from an unreadable one. DeleteStoredContactFiles
 * removes one contact's history and picture files. Put, from the fixture, writes a file with the
 * given bytes.
 */
#include "contacts/ContactsFileDisk.h"

#include "ContactsFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrava::test {
namespace {

const QByteArray kOld = "A,1\r\n10000001,old\r\n";
// kNew is kOld plus one line, so it is the larger of the two, and the cases use that to show which
// copy is kept.
const QByteArray kNew = "A,1\r\n10000001,old\r\n10000002,new\r\n";

TEST(ContactsFileDisk, EveryInterruptedWriteLoadsAWholeFile)
{
    // Each case lays down the file, the .bak and the .new, where an empty value means absent. In
    // these cases the .new content never loads; between the file and the .bak the larger wins, and
    // both copies are always gone afterwards.
    const struct {
        const char* what;
        QByteArray file, bak, fresh;  // "" = absent
        QByteArray loads;
    } cases[] = {
        {"the .new was being written", kOld, "", "A,1\r\n1000", kOld},
        {"the .new was complete, nothing renamed yet", kOld, "", kNew, kOld},
        {"between the two renames only the .bak is left", "", kOld, kNew, kOld},
        {"after the second rename the larger wins", kNew, kOld, "", kNew},
        {"a larger .bak wins over the file", kOld, kNew, "", kNew},
        {"a .bak alone", "", kOld, "", kOld},
        {"the first save of a new user was interrupted", "", "", kNew, ""},
        {"nothing at all", "", "", "", ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("55500001.grp"));
        const std::pair<QString, QByteArray> files[] = {
            {name, c.file}, {name + ".bak", c.bak}, {name + ".new", c.fresh}};
        for (const auto& [path, content] : files)
            if (!content.isEmpty()) Put(path, content);
        RecoverContactsFile(name);
        // The marker keeps an unreadable result apart from an empty one.
        EXPECT_EQ(ReadContactsFileBytes(name).value_or("<unreadable>"), c.loads) << c.what;
        EXPECT_FALSE(QFile::exists(name + ".bak")) << c.what;
        EXPECT_FALSE(QFile::exists(name + ".new")) << c.what;
    }
}

TEST(ContactsFileDisk, ReplaceWritesTheFirstFileAndLeavesNoCopies)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("55500001.grp"));
    QString error;
    // The first replace runs with no file at the path yet.
    ASSERT_TRUE(ReplaceContactsFile(name, kOld, &error)) << error.toStdString();
    ASSERT_TRUE(ReplaceContactsFile(name, kNew, &error)) << error.toStdString();
    EXPECT_EQ(ReadContactsFileBytes(name).value_or(""), kNew);
    // After two replaces only the file itself remains in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("55500001.grp")});
}

TEST(ContactsFileDisk, AFailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("55500001.grp"));
    Put(name, kOld);
    // The .new cannot be created where a folder of that name stands (root
    // ignores permissions, so a read-only folder would not do).
    ASSERT_TRUE(QDir().mkpath(name + ".new"));
    QString error;
    // The write fails with an error text, and the old content is still what reads back.
    EXPECT_FALSE(ReplaceContactsFile(name, kNew, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadContactsFileBytes(name).value_or(""), kOld);
}

TEST(ContactsFileDisk, UnreadableAndMissingFiles)
{
    QTemporaryDir dir;
    // A missing file reads as an empty array, not as a failure.
    EXPECT_EQ(ReadContactsFileBytes(dir.filePath(QStringLiteral("none.grp"))), QByteArray());
    // A folder at the path gives no value, which callers treat as unreadable.
    EXPECT_FALSE(ReadContactsFileBytes(dir.path()).has_value()) << "a folder is no file";
}

TEST(ContactsFileDisk, StoredFilesOfAContactGoWithEveryPictureForm)
{
    QTemporaryDir dir;
    const tFolders folders(QStringLiteral("/p"), dir.path());
    QDir().mkpath(folders.HistoryFolder(1));
    QDir().mkpath(folders.PhotoFolder(1));
    const QString small = folders.ContactSmallPhoto(1, 10000002);
    // The history file, the small picture bare and with .gif, .jpg and .jpeg, and the large
    // picture, all for 10000002 under folder index 1.
    const QStringList files{
        folders.HistoryFile(1, 10000002),      small, small + ".gif", small + ".jpg", small + ".jpeg",
        folders.ContactLargePhoto(1, 10000002)};
    for (const QString& path : files) Put(path, "x");
    // A file of another contact in the same folder, which must survive.
    const QString other = folders.HistoryFile(1, 10000003);
    Put(other, "x");
    DeleteStoredContactFiles(folders, 1, 10000002);
    for (const QString& path : files) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(other));
}

}  // namespace
}  // namespace kestrava::test
