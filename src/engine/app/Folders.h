#pragma once
#include <QString>
#include <cstdint>

namespace kestrava {

// Where every file of the program lives: the program folder (shipped,
// read-only resources), the data folder shared by every user of the
// workstation, and one folder per user inside it. Paths use "/".
class tFolders {
public:
    tFolders() = default;
    tFolders(QString programFolder, QString dataFolder);

    // The folder of the executable, with a trailing separator.
    const QString& ProgramFolder() const { return program_; }
    // The shared data folder, without a trailing separator.
    const QString& DataFolder() const { return data_; }

    QString UserFolder(int32_t uid) const;
    // UserFolder + "/" + UID + extension, e.g. UserFile(uid, ".ini").
    QString UserFile(int32_t uid, const QString& extension) const;

private:
    QString program_;
    QString data_;
};

}  // namespace kestrava
