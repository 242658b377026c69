/*
 * Reads and writes POSIX access and default ACLs through libacl. Each native entry becomes a
 * tAclEntry of tag, permission bits and id, using the kTags and kPerms tables. ReadAcl answers
 * nullopt on any failure and an empty list when the access list is only the mode bits. WriteAcl
 * sorts the entries, builds a fresh list and sets it on the file in one call.
 */
#include "app/PosixAcl.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <QFile>
#include <algorithm>
#include <cerrno>

namespace kestrava {

namespace {

acl_type_t Type(tAclKind kind)
{
    return kind == tAclKind::Access ? ACL_TYPE_ACCESS : ACL_TYPE_DEFAULT;
}

// Owns an acl_t and frees it with its scope; errno survives the free.
struct tAcl {
    // Takes ownership of the acl_t; a null handle is allowed and is not freed.
    explicit tAcl(acl_t a) : acl(a) {}
    ~tAcl()
    {
        // acl_free may change errno; restoring it leaves callers the error of the call that
        // failed.
        const int saved = errno;
        if (acl) acl_free(acl);
        errno = saved;
    }
    tAcl(const tAcl&) = delete;
    tAcl& operator=(const tAcl&) = delete;
    acl_t acl;
};

// Maps libacl tags to tAclEntry tag values in both directions: EntryOf searches by first, AddEntry
// by second.
constexpr std::pair<acl_tag_t, uint16_t> kTags[] = {
    {ACL_USER_OBJ, tAclEntry::UserObj}, {ACL_USER, tAclEntry::User}, {ACL_GROUP_OBJ, tAclEntry::GroupObj},
    {ACL_GROUP, tAclEntry::Group},      {ACL_MASK, tAclEntry::Mask}, {ACL_OTHER, tAclEntry::Other},
};

constexpr std::pair<acl_perm_t, uint16_t> kPerms[] = {
    {ACL_READ, tAclEntry::Read}, {ACL_WRITE, tAclEntry::Write}, {ACL_EXECUTE, tAclEntry::Execute}};

std::optional<tAclEntry> EntryOf(acl_entry_t entry)
{
    acl_tag_t tag;
    acl_permset_t permset;
    if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permset) != 0) return std::nullopt;
    const auto known = std::find_if(std::begin(kTags), std::end(kTags), [tag](auto& t) { return t.first == tag; });
    if (known == std::end(kTags)) {
        // An unknown tag fails with EINVAL, so ReadAcl stops with nullopt.
        errno = EINVAL;
        return std::nullopt;
    }
    tAclEntry result{known->second, 0};
    for (const auto& [perm, bit] : kPerms)
        if (acl_get_perm(permset, perm) == 1) result.perm |= bit;
    if (tag == ACL_USER || tag == ACL_GROUP) {
        // Only named user and group entries carry a qualifier. Its id is read into result and the
        // library's copy is freed.
        void* qualifier = acl_get_qualifier(entry);
        if (!qualifier) return std::nullopt;
        result.id = tag == ACL_USER ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
        acl_free(qualifier);
    }
    return result;
}

bool AddEntry(acl_t* acl, const tAclEntry& wanted)
{
    const auto known =
        std::find_if(std::begin(kTags), std::end(kTags), [&](auto& t) { return t.second == wanted.tag; });
    if (known == std::end(kTags)) {
        errno = EINVAL;
        return false;
    }
    acl_entry_t entry;
    acl_permset_t permset;
    // The permissions start cleared, so only the bits in wanted.perm end up set.
    if (acl_create_entry(acl, &entry) != 0 || acl_set_tag_type(entry, known->first) != 0 ||
        acl_get_permset(entry, &permset) != 0 || acl_clear_perms(permset) != 0)
        return false;
    for (const auto& [perm, bit] : kPerms)
        if ((wanted.perm & bit) && acl_add_perm(permset, perm) != 0) return false;
    // The changed permset is written back to the entry before any qualifier is set.
    if (acl_set_permset(entry, permset) != 0) return false;
    if (known->first == ACL_USER || known->first == ACL_GROUP) {
        const id_t id = wanted.id;
        if (acl_set_qualifier(entry, &id) != 0) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<tAclEntry>> ReadAcl(const QString& path, tAclKind kind)
{
    const QByteArray file = QFile::encodeName(path);
    // The library answers a file system without access lists with lists made
    // from the mode bits; asking for extended lists first tells the two apart.
    if (acl_extended_file(file.constData()) < 0) return std::nullopt;
    const tAcl acl(acl_get_file(file.constData(), Type(kind)));
    if (!acl.acl) return std::nullopt;
    // An access list that the mode bits say in full is no list of its own.
    if (kind == tAclKind::Access && acl_equiv_mode(acl.acl, nullptr) == 0) return std::vector<tAclEntry>{};

    std::vector<tAclEntry> entries;
    acl_entry_t entry;
    for (int found = acl_get_entry(acl.acl, ACL_FIRST_ENTRY, &entry); found == 1;
         found = acl_get_entry(acl.acl, ACL_NEXT_ENTRY, &entry)) {
        const auto read = EntryOf(entry);
        // One unreadable entry fails the whole read.
        if (!read) return std::nullopt;
        entries.push_back(*read);
    }
    return entries;
}

bool WriteAcl(const QString& path, tAclKind kind, std::vector<tAclEntry> entries)
{
    // Entries are ordered by tag value, then by id, before the list is built.
    std::sort(entries.begin(), entries.end(),
              [](const tAclEntry& a, const tAclEntry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
    // The size only sets the initial room. AddEntry may grow the list, which is why it takes the
    // handle's address.
    tAcl acl(acl_init(int(entries.size())));
    if (!acl.acl) return false;
    for (const tAclEntry& entry : entries)
        if (!AddEntry(&acl.acl, entry)) return false;
    return acl_set_file(QFile::encodeName(path).constData(), Type(kind), acl.acl) == 0;
}

bool DeleteDefaultAcl(const QString& path)
{
    return acl_delete_def_file(QFile::encodeName(path).constData()) == 0;
}

}  // namespace kestrava
