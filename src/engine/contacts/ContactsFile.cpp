/*
 * Keeps the contact table in step with the user's contacts file on disk. LoadContacts clears the
 * table, settles any interrupted write and parses the file; SaveContacts serialises the table,
 * replaces the file through the disk helpers, then removes the stored files of contacts marked
 * Deleted. ReloadContacts and SwitchShowGroups rebuild the table from a file and carry each
 * surviving in-memory record over by UID, guarded by reloading_ so they never nest, and
 * DeleteContact chains a save and a pruning reload. A failed read sets unreadable_, which refuses
 * every save until a later read succeeds.
 */
#include "contacts/ContactsFile.h"

#include "app/Frontend.h"
#include "base/Clock.h"
#include "contacts/ContactsFileDisk.h"

#include <QFile>
#include <QFileInfo>

#include <malloc.h>

namespace kestrava {

namespace {

// Marks a reload for its whole length, whichever way it ends.
class tReloadGuard {
public:
    // Setting the flag in the constructor and clearing it in the destructor releases reloading_ on
    // every return path of a reload.
    explicit tReloadGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~tReloadGuard() { flag_ = false; }
    tReloadGuard(const tReloadGuard&) = delete;
    tReloadGuard& operator=(const tReloadGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

tContactsFile::tContactsFile(tContactList& list, const tFolders& folders, int32_t ownUid, tSettings& settings,
                             const tClock& clock, tFrontend& frontend, QObject* parent)
    : QObject(parent),
      list_(list),
      table_(list.Table()),
      folders_(folders),
      ownUid_(ownUid),
      settings_(settings),
      clock_(clock),
      frontend_(frontend)
{
    // Single-shot: SaveSoon starts it only when idle, so a burst of requests yields one write two
    // seconds after the first request, not after the last.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kDeferredSaveMs);
    connect(&saveTimer_, &QTimer::timeout, this, &tContactsFile::DeferredSave);
}

QString tContactsFile::ContactsFile() const
{
    return ContactsFilePath(folders_, ownUid_, settings_.ShowGroups);
}

tContactsReadResult tContactsFile::LoadContacts(bool prune)
{
    // Cleared before reading, so a failed read leaves an empty table rather than stale records.
    table_.Clear();
    const QString path = ContactsFile();
    // Recovery runs first so the read sees a settled file rather than a half-renamed one.
    RecoverContactsFile(path);
    const auto bytes = ReadContactsFileBytes(path);
    // A missing file comes back as empty bytes and counts as readable; only nullopt marks the file
    // unreadable and makes SaveContacts refuse.
    unreadable_ = !bytes;
    if (!bytes) {
        tContactsReadResult failed;
        failed.ok = false;
        return failed;
    }
    tContactsReadOptions options;
    options.ownUid = ownUid_;
    options.showGroups = settings_.ShowGroups;
    options.showSelf = settings_.ShowSelf;
    options.generalGroupName = generalGroupName_;
    options.prune = prune;
    options.autoDeleteAfterDays = settings_.AutoDeleteAfterDays;
    options.now = clock_.Now();
    return ReadContactsText(*bytes, table_, options);
}

bool tContactsFile::LoadAtLogin()
{
    // ok is also false when single lines were unreadable, not only when the file was; the rows are
    // rebuilt either way so the list shows whatever was loaded.
    const bool ok = LoadContacts(false).ok;
    if (!ok) frontend_.MessageBox(kReadErrorCaption, kReadErrorText, tDialogKind::Error);
    list_.RebuildContactList();
    return ok;
}

bool tContactsFile::SaveContacts()
{
    // This write covers any pending deferred save, so the timer is stopped first.
    saveTimer_.stop();
    if (unreadable_) {
        lastWriteError_ = QStringLiteral("the file could not be read and is kept as it is: ") + ContactsFile();
        return false;
    }
    const tDateTime now = ToDateTime(clock_.Now());
    // Contacts still on line get the current time as last seen, which later pruning compares
    // against.
    for (tContact& c : table_.ContactTable)
        if (IsOnlineStatus(c.Status) && !c.Deleted) c.LastSeen = now;
    std::vector<int32_t> dropped;
    // dropped receives the UIDs of Deleted contacts that the text left out.
    const QByteArray text = WriteContactsText(table_, settings_.ShowGroups, &dropped);
    const QString path = ContactsFile();
    // On failure the Deleted records stay in the table and their files stay on disk;
    // lastWriteError_ keeps the reason.
    if (!ReplaceContactsFile(path, text, &lastWriteError_)) return false;
    lastWriteError_.clear();
    // A success re-arms the one-time warning of DeferredSave.
    writeWarned_ = false;
    if (settings_.ShowGroups) {
        // The single list starts as a copy of the grouped one; from then on
        // each keeps the state of its own mode.
        const QString single = ContactsFilePath(folders_, ownUid_, false);
        // Only when the single-list file is absent; an existing one is never overwritten.
        if (!QFileInfo::exists(single)) QFile::copy(path, single);
    }
    // Stored files go only after the new file is in place, so a failed write never loses the
    // history of a contact still listed.
    for (int32_t uid : dropped) {
        RemoveStoredFiles(uid);
        emit deleted(uid);
    }
    emit saved(path);
    return true;
}

void tContactsFile::RemoveStoredFiles(int32_t uid)
{
    // A remover set through SetStoredFilesRemover replaces the direct deletion.
    if (removeStoredFiles_)
        removeStoredFiles_(uid);
    else
        DeleteStoredContactFiles(folders_, ownUid_, uid);
}

bool tContactsFile::SaveOrWarn()
{
    if (SaveContacts()) return true;
    frontend_.MessageBox(kWriteErrorCaption, kWriteErrorText, tDialogKind::Warning);
    return false;
}

void tContactsFile::SaveSoon()
{
    if (!saveTimer_.isActive()) saveTimer_.start();
}

void tContactsFile::DeferredSave()
{
    // A folder that cannot be written is told once, not after every arrival.
    if (SaveContacts() || writeWarned_) return;
    writeWarned_ = true;
    frontend_.MessageBox(kWriteErrorCaption, kWriteErrorText, tDialogKind::Warning);
}

std::vector<int32_t> tContactsFile::CarryOver(const std::vector<tContact>& snapshot,
                                              const std::function<void(const QByteArray& address)>& missing)
{
    std::vector<int32_t> vanished;
    for (const tContact& before : snapshot) {
        // Example: the snapshot holds UIDs 5 and 9, the loaded file only 9: 5 is returned as
        // vanished and its address handed to missing, while 9's loaded record is overwritten.
        const int index = table_.FindContactByUid(before.UID);
        if (index < 0) {
            vanished.push_back(before.UID);
            if (missing) missing(before.IP);
            continue;
        }
        // The address goes through the table, which keeps an index of it.
        tContact& c = table_.ContactTable[size_t(index)];
        const QByteArray loadedAddress = c.IP;
        // The whole in-memory record replaces the loaded one, keeping live state such as Status
        // and WindowIndex; IP is put back to the loaded value so the change of address reaches the
        // table through SetAddress.
        c = before;
        c.IP = loadedAddress;
        table_.SetAddress(index, before.IP);
    }
    return vanished;
}

tContactsFile::tReloadResult tContactsFile::ReloadContacts(bool prune)
{
    tReloadResult result;
    // A reload requested during another returns done == false and changes nothing.
    if (reloading_) return result;
    const tReloadGuard guard(reloading_);
    result.done = true;
    // Selection and snapshot are taken before LoadContacts clears the table.
    const tListTarget selected = list_.SelectedTarget();
    const std::vector<tContact> snapshot = table_.ContactTable;

    const tContactsReadResult read = LoadContacts(prune);
    result.readOk = read.ok;
    // Contacts left out by pruning are absent from the new table, so they appear in vanished as
    // well as in pruned.
    result.vanished = CarryOver(snapshot, nullptr);
    // What pruning dropped is written away before its files go, so that a
    // failed write leaves both the lines and the files for the next time.
    if (!read.pruned.empty() && SaveContacts()) {
        // pruned is reported only when the write succeeded.
        result.pruned = read.pruned;
        for (int32_t uid : read.pruned) {
            RemoveStoredFiles(uid);
            emit pruned(uid);
        }
    }
    list_.RebuildContactList();
    list_.SelectTarget(selected);
    // Vanished signals go out after the rows are rebuilt and the selection restored.
    for (int32_t uid : result.vanished) emit vanished(uid);
    return result;
}

tContactsFile::tReloadResult tContactsFile::SwitchShowGroups(
    const std::function<void(const QByteArray& address)>& sendWelcome)
{
    tReloadResult result;
    if (reloading_) return result;
    const tReloadGuard guard(reloading_);
    result.done = true;
    // Saved before the flag flips, because ContactsFile() picks the file by ShowGroups; a failed
    // save only warns and the switch goes on.
    if (!SaveContacts()) frontend_.MessageBox(kWriteErrorCaption, kWriteErrorText, tDialogKind::Warning);
    const tListTarget selected = list_.SelectedTarget();
    const std::vector<tContact> snapshot = table_.ContactTable;
    // Flipped before loading so LoadContacts reads the other mode's file.
    settings_.ShowGroups = !settings_.ShowGroups;

    result.readOk = LoadContacts(false).ok;
    if (!result.readOk) frontend_.MessageBox(kReadErrorCaption, kReadErrorText, tDialogKind::Error);
    // Contacts the other file lacks get sendWelcome with their last known address.
    result.vanished = CarryOver(snapshot, sendWelcome);
    list_.RebuildContactList();
    list_.SelectTarget(selected);
    for (int32_t uid : result.vanished) emit vanished(uid);
    return result;
}

tContactsFile::tDeleteOutcome tContactsFile::DeleteContact(int32_t uid)
{
    const int index = table_.FindContactByUid(uid);
    // Checks run in order: unknown UID, on-line contact (the user is told), then a running reload,
    // which refuses without marking anything.
    if (index < 0) return tDeleteOutcome::NotFound;
    if (IsOnlineStatus(table_.ContactTable[size_t(index)].Status)) {
        frontend_.MessageDialog(kDeleteOnlineText, tDialogKind::Warning, mbOK);
        return tDeleteOutcome::Online;
    }
    if (reloading_) return tDeleteOutcome::Busy;
    // The mark makes WriteContactsText leave the contact out and SaveContacts delete its files; a
    // failed write clears it again.
    table_.ContactTable[size_t(index)].Deleted = true;
    if (!SaveContacts()) {
        table_.ContactTable[size_t(index)].Deleted = false;
        frontend_.MessageBox(kWriteErrorCaption, kWriteErrorText + QStringLiteral(":\r\n") + lastWriteError_,
                             tDialogKind::Warning);
        return tDeleteOutcome::WriteFailed;
    }
    // The pruning reload rebuilds the table without the deleted record; malloc_trim then hands
    // freed heap back to the system.
    ReloadContacts(true);
    malloc_trim(0);
    return tDeleteOutcome::Deleted;
}

}  // namespace kestrava
