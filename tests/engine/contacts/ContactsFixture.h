/*
 * Test helpers and a fixture for contact-list tests. Free functions write and read raw files and
 * render a contact table's groups as one comparable string. The fixture builds a user's folders in
 * a temporary directory, then wires a table, a list over it, and a contacts file that uses those
 * folders with the settings, fake clock and recording frontend. Tests seed contacts through
 * Welcome and stored files through PutStoredFiles, then inspect files with Take and groups with
 * Layout.
 */
#pragma once
#include "app/Folders.h"
#include "app/Settings.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "contacts/ContactList.h"
#include "contacts/ContactsFile.h"
#include "support/RecordingFrontend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrava::test {

// Windows-1251 file text from readable UTF-8 lines ended by "\n".
inline QByteArray FileText(const QString& lines)
{
    QByteArray bytes = ToCp1251(lines);
    // Conversion runs first, so each newline is a single byte by the time it is widened to CR LF.
    bytes.replace("\n", "\r\n");
    return bytes;
}

inline void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On a failed open the assertion returns from this helper only, so the file is left unwritten
    // and the test is marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray Take(const QString& path)
{
    QFile f(path);
    // An unreadable file yields a marker text rather than empty bytes, so it cannot pass for an
    // expected empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The groups as "name[*collapsed][/nick]:uid,uid|..." (UIDs mod 100).
inline QByteArray Layout(const tContactTable& t)
{
    QByteArray out;
    for (int g = 0; g < int(t.GroupTable.size()); ++g) {
        const tGroup& group = t.GroupTable[size_t(g)];
        if (g) out += '|';
        out += group.GroupName + (group.Expanded ? "" : "*") + (group.GroupNick.isEmpty() ? "" : "/" + group.GroupNick);
        out += ':';
        for (int i : t.GroupMatrix[size_t(g)]) out += QByteArray::number(t.ContactTable[size_t(i)].UID % 100) + ',';
        // Drops the comma after the last UID; an empty group stays as "name:".
        if (out.endsWith(',')) out.chop(1);
    }
    return out;
}

// One user's folder with its contacts file, list and table, on a fake clock.
class tContactsFixture : public ::testing::Test {
protected:
    static constexpr int32_t kOwnUid = 55500001;

    // Members are built in declaration order. The temporary directory therefore exists before its
    // path becomes the data folder, and the table and list exist before the contacts file takes
    // them.
    tContactsFixture()
        : folders(QStringLiteral("/nonexistent/program"), dir.path()),
          clock(QDateTime(QDate(2026, 3, 10), QTime(10, 20))),
          list(table),
          file(list, folders, kOwnUid, settings, clock, frontend)
    {
        // Creates the user's history and photo folders so that PutStoredFiles can write into them.
        QDir().mkpath(folders.HistoryFolder(kOwnUid));
        QDir().mkpath(folders.PhotoFolder(kOwnUid));
    }

    QString Grp() const { return folders.UserFile(kOwnUid, tUserFileKind::GroupedContacts); }
    QString One() const { return folders.UserFile(kOwnUid, tUserFileKind::SingleListContacts); }

    // A history file and a small picture, as a conversation leaves them.
    void PutStoredFiles(int32_t uid)
    {
        Put(folders.HistoryFile(kOwnUid, uid), "history");
        Put(folders.ContactSmallPhoto(kOwnUid, uid) + QStringLiteral(".png"), "png");
    }
    bool HasStoredFiles(int32_t uid) const
    {
        // True while either file is left, so a deletion check passes only when both are gone.
        return QFile::exists(folders.HistoryFile(kOwnUid, uid)) ||
               QFile::exists(folders.ContactSmallPhoto(kOwnUid, uid) + QStringLiteral(".png"));
    }
    // A Welcome as the arrival handler places it; the contact is then on-line.
    int Welcome(int32_t uid, const QByteArray& name, const QByteArray& group, const QByteArray& address)
    {
        // Passes the settings' ShowGroups and the group name "General" as the remaining arguments;
        // the returned index addresses the placed row.
        const int index = table.PlaceContact(uid, name, group, address, settings.ShowGroups, "General").index;
        table.ContactTable[size_t(index)].Status = tStatusesOnline::Online;
        return index;
    }

    QTemporaryDir dir;
    tFolders folders;
    tSettings settings;
    tFakeClock clock;
    tRecordingFrontend frontend;
    tContactTable table;
    tContactList list;
    tContactsFile file;
};

}  // namespace kestrava::test
