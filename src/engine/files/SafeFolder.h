#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kestrava {

// An open folder. Everything stored below it is reached relative to the
// open descriptor, with O_NOFOLLOW: a symbolic link planted inside, even
// while a transfer runs, cannot send a write anywhere else.
class tFolderHandle {
public:
    tFolderHandle() = default;
    explicit tFolderHandle(int fd) : fd_(fd) {}
    tFolderHandle(tFolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    tFolderHandle& operator=(tFolderHandle&& other) noexcept;
    tFolderHandle(const tFolderHandle&) = delete;
    tFolderHandle& operator=(const tFolderHandle&) = delete;
    ~tFolderHandle();

    // A folder the user chose: its own path may pass through links, the
    // folder itself must exist. With requireOwner, it must belong to the
    // user running the program.
    static tFolderHandle Open(const QString& path, bool requireOwner, int* error = nullptr);
    // Opens the path step by step below an open base, creating missing
    // folders and following no link. A relative path of "/"-separated names.
    tFolderHandle Descend(const QString& relative, int* error = nullptr) const;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    tFolderHandle Duplicate() const;
    // Bytes the user may still write there; -1 when unknown.
    int64_t FreeBytes() const;

private:
    int fd_ = -1;
};

// A file being received: "<name>.~tp" in the destination, created new and
// renamed to a free final name only when it is complete.
class tPartFile {
public:
    tPartFile() = default;
    tPartFile(tPartFile&& other) noexcept;
    tPartFile& operator=(tPartFile&& other) noexcept;
    tPartFile(const tPartFile&) = delete;
    tPartFile& operator=(const tPartFile&) = delete;
    // A part file still open is deleted.
    ~tPartFile() { Discard(); }

    // For a named file: the first of name, "name (2)", ... for which neither
    // the name nor its part file exist. Without a name: "~" + random + ".~tp",
    // which stays the final name (the caller moves it away).
    static tPartFile Create(const tFolderHandle& folder, const QString& name, int* error);

    bool IsOpen() const { return fd_ >= 0; }
    // Appends everything or fails with errno (ENOSPC for a full disk).
    bool Write(const char* data, size_t length, int* error);
    // Renames the part to the first free of its name, "name (2)", ...; never
    // replaces a file. Answers the final name, empty on failure.
    QString Publish(int* error);
    // Closes and deletes the part file.
    void Discard();
    const QString& Name() const { return name_; }

private:
    // Hands the bytes written so far to the disk a window at a time and
    // drops them from the page cache; false when the disk reported an error.
    bool WriteBehind(int* error);

    int folder_ = -1;  // borrowed from the destination's handle
    int fd_ = -1;
    QString name_;         // the wanted final name; empty for a temporary file
    QByteArray part_;      // the part file's name on disk
    int64_t written_ = 0;  // bytes appended
    int64_t started_ = 0;  // bytes whose write-back has started
    int64_t settled_ = 0;  // bytes on disk and out of the page cache
};

// Deletes the part files ("*.~tp") the user owns in the folder and in its
// sub-folders down to the given depth, following no link; answers how many.
int SweepPartFiles(const QString& folder, int depth);

inline constexpr char kPartSuffix[] = ".~tp";

}  // namespace kestrava
