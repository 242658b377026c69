/*
 * Checks how the folder for a contact's received files is chosen. The contact's own folder is used
 * when its files come automatically; otherwise a global folder with a UID subfolder; otherwise the
 * default under the user's received-files folder. A named folder that is relative, missing, not a
 * folder, or owned by someone else falls back to the default.
 */
#include "app/Folders.h"
#include "base/Cp1251.h"
#include "contacts/ContactTable.h"
#include "files/ReceiveFolder.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(ReceiveFolder, ANamedFolderCountsOnlyWhenItIsTheUsersOwnAndThere)
{
    QTemporaryDir dir;
    const tFolders folders(dir.filePath(QStringLiteral("program")), dir.filePath(QStringLiteral("data")));
    const QString own = dir.filePath(QStringLiteral("mine"));
    const QString global = dir.filePath(QStringLiteral("global"));
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    for (const QString& path : {own, global, foreign}) QDir().mkpath(path);
    QFile(dir.filePath(QStringLiteral("plain"))).open(QIODevice::WriteOnly);
    // Only a root run can hand the folder to another owner; otherwise the last case passes empty
    // names and still expects the default.
    const bool canGiveAway = ::geteuid() == 0 && ::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0;
    // The default is the user's received-files folder with the contact's UID as a subfolder,
    // ending in a slash.
    const QString fallback = folders.ReceivedFilesFolder(12345678) + QStringLiteral("/11111111/");

    const struct {
        bool automatic;
        QString alt;
        QString global;
        QString expected;
    } cases[] = {
        {true, own, QString(), own + u'/'},
        // The contact's folder serves only while its files come automatically.
        {false, own, QString(), fallback},
        {false, own, global, global + QStringLiteral("/11111111/")},
        {true, QStringLiteral("relative/path"), QString(), fallback},
        {true, dir.filePath(QStringLiteral("missing")), QString(), fallback},
        {true, dir.filePath(QStringLiteral("plain")), QString(), fallback},
        {true, QString(), QStringLiteral("relative"), fallback},
        {true, canGiveAway ? foreign : QString(), canGiveAway ? foreign : QString(), fallback},
    };
    for (const auto& c : cases) {
        tContact contact;
        contact.UID = 11111111;
        contact.AutoReceiveFiles = c.automatic;
        // The contact keeps its folder as Windows-1251 bytes.
        contact.AltFolder4Files = ToCp1251(c.alt);
        EXPECT_EQ(ReceivedFilesFolder(folders, 12345678, c.global, &contact, 11111111), c.expected)
            << c.alt.toStdString() << " | " << c.global.toStdString();
    }
    // With no contact, the default is chosen.
    EXPECT_EQ(ReceivedFilesFolder(folders, 12345678, {}, nullptr, 11111111), fallback);
    // The default folder is created on opening, below the user folder.
    QDir().mkpath(folders.UserFolder(12345678));
    // Opening the root creates the default folder once the user folder exists.
    EXPECT_TRUE(ReceivedFilesRoot(folders, 12345678, {}, nullptr, 11111111).Open().IsOpen());
    EXPECT_TRUE(QFileInfo(fallback).isDir());
}

}  // namespace
}  // namespace kestrava
