#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

// A POSIX access list, read and written through the acl library.
enum class tAclKind { Access, Default };

struct tAclEntry {
    enum : uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
    enum : uint16_t { Read = 4, Write = 2, Execute = 1, All = 7 };
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    uint16_t tag;
    uint16_t perm;
    uint32_t id = kNoId;

    bool operator==(const tAclEntry&) const = default;
};

// The list of the kind; an empty list when the file has none of its own.
// Answers nothing, with errno set, when it cannot be read (ENOTSUP: the file
// system keeps no access lists).
std::optional<std::vector<tAclEntry>> ReadAcl(const QString& path, tAclKind kind);
// Writes the list in the kernel's order; false with errno set on failure.
bool WriteAcl(const QString& path, tAclKind kind, std::vector<tAclEntry> entries);
// Removes a folder's default list: new entries then follow the umask alone.
bool DeleteDefaultAcl(const QString& path);

}  // namespace kestrava
