/*
 * Sets up a history store for one user inside a temporary data folder, with a fake clock and an
 * error log that writes into that user's files. Members are initialised in declaration order, so
 * dir exists before folders uses its path, and clock exists before log. The history is built in
 * the constructor body, once the folder, log and frontend are ready. The helpers read or overwrite
 * a contact's history file and count error-log lines by number.
 */
#pragma once
#include "app/ErrorLog.h"
#include "app/Folders.h"
#include "base/Clock.h"
#include "messaging/History.h"
#include "support/RecordingFrontend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace kestrava::test {

// A user folder with its History folder in a temporary data folder, a fake
// clock, and the history store of that user.
struct tHistoryWorkspace {
    static constexpr int32_t kOwnUid = 12345678;
    static constexpr int32_t kContact = 23456789;
    static constexpr int32_t kOtherContact = 34567890;
    static inline const QByteArray kKey = "Xq7#kPz0wLm2vB9n";

    explicit tHistoryWorkspace(const QDateTime& start = QDateTime(QDate(2024, 5, 17), QTime(12, 34, 56)))
        : folders(QString(), dir.path()),
          clock(start),
          log(clock, folders.UserFile(kOwnUid, tUserFileKind::ErrorLog),
              folders.UserFile(kOwnUid, tUserFileKind::TraceLog))
    {
        // The History folder must exist before tHistory is constructed.
        QDir().mkpath(folders.HistoryFolder(kOwnUid));
        history = std::make_unique<tHistory>(folders, kOwnUid, kKey, clock, log, frontend);
    }

    QString File(int32_t number) const { return folders.HistoryFile(kOwnUid, number); }

    QByteArray Bytes(int32_t number) const
    {
        QFile file(File(number));
        // A missing file yields empty bytes, so a missing file looks the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void Put(int32_t number, const QByteArray& bytes) const
    {
        QFile file(File(number));
        // Truncates the file first; if it cannot be opened, nothing is written and no error is
        // reported.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }

    // How many lines of the error file carry this number.
    int Errors(int number) const
    {
        QFile file(folders.UserFile(kOwnUid, tUserFileKind::ErrorLog));
        if (!file.open(QIODevice::ReadOnly)) return 0;
        // The leading space and '#' anchor the match: number 7 matches " #7\r\n" but not "
        // #17\r\n".
        return int(file.readAll().count(" #" + QByteArray::number(number) + "\r\n"));
    }

    QTemporaryDir dir;
    tFolders folders;
    tFakeClock clock;
    tErrorLog log;
    tRecordingFrontend frontend;
    std::unique_ptr<tHistory> history;
};

}  // namespace kestrava::test
