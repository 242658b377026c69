#pragma once
#include "app/Folders.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrava {

// The grouped (".grp") or single-list (".one") contacts file of the user.
QString ContactsFilePath(const tFolders& folders, int32_t ownUid, bool showGroups);

// A file far beyond any office's contact list is not read into memory.
inline constexpr qint64 kMaxContactsFileSize = 64 * 1024 * 1024;

// Settles a write that was interrupted between its renames. When both the
// file and name + ".bak" exist the larger wins; when only the ".bak" is left,
// it is the file. A stale name + ".new" is removed.
void RecoverContactsFile(const QString& name);

// The file's bytes; empty when it does not exist; nothing when it exists but
// cannot be read (or is beyond kMaxContactsFileSize).
std::optional<QByteArray> ReadContactsFileBytes(const QString& name);

// Replaces the file so that at every moment the old content, the old content
// under name + ".bak", or the new content exists under a known name: writes
// and flushes name + ".new" to the disk, renames the file to ".bak" (when
// there is one), the ".new" to the file, and deletes the ".bak". On failure
// the previous file stays in place and *error says why.
bool ReplaceContactsFile(const QString& name, const QByteArray& content, QString* error = nullptr);

// Deletes what the user kept of a contact: its history and its pictures.
void DeleteStoredContactFiles(const tFolders& folders, int32_t ownUid, int32_t contactUid);

}  // namespace kestrava
