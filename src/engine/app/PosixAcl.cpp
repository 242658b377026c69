#include "app/PosixAcl.h"

#include <endian.h>
#include <sys/xattr.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrava {

namespace {

constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderSize = 4;
constexpr size_t kEntrySize = 8;

const char* AttributeName(tAclKind kind)
{
    return kind == tAclKind::Access ? "system.posix_acl_access" : "system.posix_acl_default";
}

template <typename T>
T Load(const char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename T>
void Store(char* bytes, T value)
{
    std::memcpy(bytes, &value, sizeof value);
}

}  // namespace

std::optional<std::vector<tAclEntry>> ReadAcl(const QString& path, tAclKind kind)
{
    const QByteArray file = QFile::encodeName(path);
    ssize_t size = ::getxattr(file.constData(), AttributeName(kind), nullptr, 0);
    if (size < 0) {
        if (errno == ENODATA) return std::vector<tAclEntry>{};
        return std::nullopt;
    }
    // Room for one more entry in case the list grew since the size was asked.
    std::vector<char> bytes(size_t(size) + kEntrySize);
    size = ::getxattr(file.constData(), AttributeName(kind), bytes.data(), bytes.size());
    if (size < 0) return std::nullopt;
    if (size_t(size) < kHeaderSize || (size_t(size) - kHeaderSize) % kEntrySize != 0 ||
        le32toh(Load<uint32_t>(bytes.data())) != kVersion) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::vector<tAclEntry> entries;
    for (size_t offset = kHeaderSize; offset < size_t(size); offset += kEntrySize) {
        const char* entry = bytes.data() + offset;
        entries.push_back(
            {le16toh(Load<uint16_t>(entry)), le16toh(Load<uint16_t>(entry + 2)), le32toh(Load<uint32_t>(entry + 4))});
    }
    return entries;
}

bool WriteAcl(const QString& path, tAclKind kind, std::vector<tAclEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const tAclEntry& a, const tAclEntry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
    std::vector<char> bytes(kHeaderSize + entries.size() * kEntrySize);
    Store(bytes.data(), htole32(kVersion));
    char* out = bytes.data() + kHeaderSize;
    for (const tAclEntry& entry : entries) {
        Store(out, htole16(entry.tag));
        Store(out + 2, htole16(entry.perm));
        Store(out + 4, htole32(entry.id));
        out += kEntrySize;
    }
    return ::setxattr(QFile::encodeName(path).constData(), AttributeName(kind), bytes.data(), bytes.size(), 0) == 0;
}

}  // namespace kestrava
