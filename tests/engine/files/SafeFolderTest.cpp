/*
 * Exercises the folder-handle and part-file layer for incoming files. Data is written to a name
 * ending in ".~tp" and renamed to a free final name only on Publish. A part file that is
 * discarded, or destroyed unpublished, is removed. Descending creates missing folders but refuses
 * links and "..". A sweep deletes leftover part files without leaving its tree. The fixture opens
 * its temporary directory as a handle and lists its entries, so tests see exactly what is on disk.
 */
#include "files/SafeFolder.h"

#include "base/Crc32.h"

#include "../app/FileFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace kestrava {
namespace {

class SafeFolderTest : public test::tFileFixture {
protected:
    tFolderHandle Folder(const QString& relative = {})
    {
        // Opens the fixture's root; Descend then creates any missing folders on the way to the
        // relative path.
        tFolderHandle root = tFolderHandle::Open(Path(QString()), false);
        return relative.isEmpty() ? std::move(root) : root.Descend(relative);
    }
    QStringList Entries(const QString& relative = {}) const
    {
        // Hidden and system entries are listed too, sorted by name, so no part file escapes a
        // check.
        return QDir(Path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(SafeFolderTest, APartFileBecomesItsNameOnlyWhenPublished)
{
    const tFolderHandle folder = Folder();
    int error = 0;
    tPartFile part = tPartFile::Create(folder, QStringLiteral("data.bin"), &error);
    ASSERT_TRUE(part.IsOpen()) << error;
    ASSERT_TRUE(part.Write("abc", 3, &error));
    // Before publishing, only the part name exists.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.bin.~tp")});
    // Publish returns the final name it chose.
    EXPECT_EQ(part.Publish(&error), QStringLiteral("data.bin"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.bin")});
    EXPECT_EQ(Take(Path(QStringLiteral("data.bin"))), "abc");
}

// Past a few write-behind windows, in blocks that straddle their bounds, and
// moved in between as a reception hands its part file on.
TEST_F(SafeFolderTest, ALargePartFileArrivesWholeAcrossTheDiskWindows)
{
    const tFolderHandle folder = Folder();
    int error = 0;
    tPartFile part = tPartFile::Create(folder, QStringLiteral("big.bin"), &error);
    ASSERT_TRUE(part.IsOpen()) << error;
    // Blocks of 1 MiB plus 7 bytes keep each write off the window bounds, and 100 of them run past
    // several windows.
    QByteArray block((1 << 20) + 7, Qt::Uninitialized);
    uint32_t crc = 0;
    for (int i = 0; i < 100; ++i) {
        std::memset(block.data(), 'a' + i % 26, size_t(block.size()));
        // Writing the block index over the first bytes makes blocks with the same fill letter
        // differ.
        std::memcpy(block.data(), &i, sizeof i);
        ASSERT_TRUE(part.Write(block.constData(), size_t(block.size()), &error)) << "block " << i << ", " << error;
        crc = UpdateCrc32(crc, block.constData(), size_t(block.size()));
        // Moving the part file out and back midway checks that a move hands over the open file and
        // the bytes written so far.
        if (i == 40) {
            tPartFile moved = std::move(part);
            part = std::move(moved);
        }
    }
    ASSERT_EQ(part.Publish(&error), QStringLiteral("big.bin"));
    // Size and CRC of the published file must match everything written, in order.
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("big.bin"))).size(), 100 * block.size());
    EXPECT_EQ(FileCrc32(Path(QStringLiteral("big.bin"))), crc);
}

TEST_F(SafeFolderTest, NothingIsOverwrittenNorReachedThroughALink)
{
    // Numbers 1 to 3 are taken: the file itself, a part file of the second name, and a link as the
    // third. The part file must therefore start at number 4.
    Put(QStringLiteral("report.txt"), "mine");
    Put(QStringLiteral("report (2).txt.~tp"), "someone's part");
    const QString outside = Path(QStringLiteral("outside"));
    QDir().mkpath(outside);
    // A link with a name the file could get points away from the folder.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/x"), Path(QStringLiteral("report (3).txt"))));
    const tFolderHandle folder = Folder();
    int error = 0;
    tPartFile part = tPartFile::Create(folder, QStringLiteral("report.txt"), &error);
    ASSERT_TRUE(part.IsOpen());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("report (4).txt.~tp"))));
    ASSERT_TRUE(part.Write("new", 3, &error));
    // A name taken while the data arrived is skipped too.
    Put(QStringLiteral("report (2).txt"), "arrived meanwhile");
    EXPECT_EQ(part.Publish(&error), QStringLiteral("report (4).txt"));
    EXPECT_EQ(Take(Path(QStringLiteral("report.txt"))), "mine");
    EXPECT_EQ(Take(Path(QStringLiteral("report (2).txt"))), "arrived meanwhile");
    EXPECT_EQ(Take(Path(QStringLiteral("report (2).txt.~tp"))), "someone's part");
    EXPECT_EQ(Take(Path(QStringLiteral("report (4).txt"))), "new");
    // Nothing was written through the link.
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST_F(SafeFolderTest, ADiscardedOrAbandonedPartFileIsDeleted)
{
    const tFolderHandle folder = Folder();
    int error = 0;
    {
        // Leaving the scope destroys the unpublished part file, which deletes it.
        tPartFile part = tPartFile::Create(folder, QStringLiteral("a"), &error);
        ASSERT_TRUE(part.IsOpen());
    }
    tPartFile part = tPartFile::Create(folder, QStringLiteral("b"), &error);
    // Discard deletes the second part file, so the folder ends empty.
    part.Discard();
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(SafeFolderTest, DescendingCreatesFoldersButNeverFollowsALink)
{
    int error = 0;
    // Both missing levels are created on the way down.
    EXPECT_TRUE(Folder(QStringLiteral("RcvdFiles/12345678")).IsOpen());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("RcvdFiles/12345678"))).isDir());
    QDir().mkpath(Path(QStringLiteral("elsewhere")));
    // A link standing as the second level must stop the descent.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere")), Path(QStringLiteral("RcvdFiles/23456789"))));
    const tFolderHandle root = Folder();
    EXPECT_FALSE(root.Descend(QStringLiteral("RcvdFiles/23456789"), &error).IsOpen());
    EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << error;  // Linux answers the latter for a link
    // A ".." component is refused even though the path would end inside the root.
    EXPECT_FALSE(root.Descend(QStringLiteral("RcvdFiles/../x"), &error).IsOpen());
}

TEST_F(SafeFolderTest, TheSweepDeletesOnlyPartFilesAndStaysInside)
{
    QDir().mkpath(Path(QStringLiteral("r/1/2026.03.10__10.20.00")));
    QDir().mkpath(Path(QStringLiteral("away")));
    Put(QStringLiteral("r/1/a.~tp"), "");
    Put(QStringLiteral("r/1/2026.03.10__10.20.00/b.~tp"), "");
    Put(QStringLiteral("r/1/keep.txt"), "");
    Put(QStringLiteral("away/c.~tp"), "");
    // A link inside the tree leads to a part file outside it.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("away")), Path(QStringLiteral("r/1/link"))));
    // The count of 2 covers a.~tp and the part file in the dated subfolder; the part file behind
    // the link is left alone.
    EXPECT_EQ(SweepPartFiles(Path(QStringLiteral("r")), 2), 2);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("r/1/keep.txt"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("away/c.~tp"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("r/1/a.~tp"))));
}

}  // namespace
}  // namespace kestrava
