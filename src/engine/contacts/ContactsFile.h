#pragma once
#include "app/Folders.h"
#include "app/Settings.h"
#include "contacts/ContactList.h"
#include "contacts/ContactsFileText.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace kestrava {

class tClock;
class tFrontend;

inline const QString kReadErrorCaption = QStringLiteral(" Ошибка чтения");
inline const QString kReadErrorText = QStringLiteral("Не удалось прочитать Список Контактов");
inline const QString kWriteErrorCaption = QStringLiteral(" Ошибка записи");
inline const QString kWriteErrorText = QStringLiteral("Не удалось сохранить Список Контактов");
inline const QString kDeleteOnlineText = QStringLiteral("Нельзя удалить активный контакт");

// The user's contacts file and the rebuilds of the table from it: loading at
// login, saving after every change of the list and at exit, reloading after a
// deletion and switching between the grouped and the single list. Main thread.
class tContactsFile : public QObject {
    Q_OBJECT

public:
    // New contacts arriving in a burst are written once, this long after the
    // first of them.
    static constexpr int kDeferredSaveMs = 2000;

    tContactsFile(tContactList& list, const tFolders& folders, int32_t ownUid, tSettings& settings, const tClock& clock,
                  tFrontend& frontend, QObject* parent = nullptr);

    // The name of the single list's group (language file).
    void SetGeneralGroupName(const QByteArray& name) { generalGroupName_ = name; }
    // What removes a dropped contact's history and pictures; by default the
    // files are deleted directly.
    void SetStoredFilesRemover(std::function<void(int32_t uid)> remover) { removeStoredFiles_ = std::move(remover); }
    const tSettings& Settings() const { return settings_; }
    // The file of the current grouping mode.
    QString ContactsFile() const;

    // Clears the table and fills it from the file. Contacts not seen for more
    // than AutoDeleteAfterDays days are left out when pruning.
    tContactsReadResult LoadContacts(bool prune);
    // Login: loads without pruning, tells the user when a part could not be
    // read, and builds the rows.
    bool LoadAtLogin();

    // Writes the table. Contacts marked Deleted are left out, and their
    // history and pictures deleted once the new file is in place. Refused
    // while the file could not be read at all: what little the table holds
    // must not replace it.
    bool SaveContacts();
    // The same; a failure is shown to the user.
    bool SaveOrWarn();
    // A save within kDeferredSaveMs; many requests make one write.
    void SaveSoon();
    bool SavePending() const { return saveTimer_.isActive(); }
    // Exit: writes the file (on-line contacts get their last-seen time).
    bool SaveAtExit() { return SaveContacts(); }
    QString LastWriteError() const { return lastWriteError_; }

    struct tReloadResult {
        bool done = false;              // false: another reload was running
        bool readOk = true;             // the whole file was read
        std::vector<int32_t> vanished;  // in the table before, not after
        std::vector<int32_t> pruned;
    };
    // Rebuilds the table from the file, carrying each surviving contact's
    // in-memory record over by UID, rebuilds the rows and selects the row
    // of what was selected.
    tReloadResult ReloadContacts(bool prune);
    // The group button: saves the current file, switches ShowGroups, loads
    // the other file and carries the contacts over; a contact that file does
    // not hold is greeted, so that it comes back when it answers.
    tReloadResult SwitchShowGroups(const std::function<void(const QByteArray& address)>& sendWelcome);
    bool Reloading() const { return reloading_; }

    enum class tDeleteOutcome { Deleted, NotFound, Online, Busy, WriteFailed };
    // Deletes an off-line contact: writes the file without it, then removes its
    // history and pictures and reloads with pruning. A failed write keeps the
    // contact and its files and shows the error.
    tDeleteOutcome DeleteContact(int32_t uid);

signals:
    void saved(const QString& path);
    void deleted(int32_t uid);
    void pruned(int32_t uid);
    // A contact that a reload did not bring back: its message window is to
    // be hidden and its connection closed.
    void vanished(int32_t uid);

private:
    std::vector<int32_t> CarryOver(const std::vector<tContact>& snapshot,
                                   const std::function<void(const QByteArray& address)>& missing);
    void DeferredSave();
    void RemoveStoredFiles(int32_t uid);

    tContactList& list_;
    tContactTable& table_;
    const tFolders& folders_;
    const int32_t ownUid_;
    tSettings& settings_;
    const tClock& clock_;
    tFrontend& frontend_;
    QByteArray generalGroupName_ = "General";
    QTimer saveTimer_;
    std::function<void(int32_t)> removeStoredFiles_;
    QString lastWriteError_;
    bool unreadable_ = false;
    bool reloading_ = false;
    bool writeWarned_ = false;
};

}  // namespace kestrava
