#pragma once
#include <QString>
#include <cstdint>

namespace kestrava {

// The files of a user folder that are named UID + extension.
enum class tUserFileKind {
    Registration,        // ".dat", enciphered
    RegistrationBackup,  // ".bak", the previous ".dat" while a new one is written
    Settings,            // ".ini", also the own profile texts
    Buttons,             // ".btn"
    WindowPlaces,        // ".win"
    GroupedContacts,     // ".grp"
    SingleListContacts,  // ".one"
    ContactSettings,     // ".prs"
    StoredAnswers,       // ".sto"
    Postponed,           // ".off"
    Unread,              // ".unr"
    OwnLists,            // ".lst"
    Templates,           // ".msg"
    Traffic,             // ".tfc"
    SmallPhoto,          // ".jpg"
    LargePhoto,          // ".jpeg"
    ErrorLog,            // ".err"
    TraceLog,            // ".log"
};

QString Extension(tUserFileKind kind);

// Where every file of the program lives: the program folder (shipped,
// read-only resources), the data folder shared by every user of the
// workstation, and one folder per user inside it. Paths use "/"; folders
// have no trailing separator except ProgramFolder. Every path of the program
// is composed here, so that no file name is spelled twice.
class tFolders {
public:
    tFolders() = default;
    tFolders(QString programFolder, QString dataFolder);
    // The installed program: the data folder is the workstation's data root
    // (see DataRoot.h). Throws tDataRootError like CommonDataRoot.
    static tFolders ForWorkstation(const QString& programFolder);

    // --- program folder ------------------------------------------------------
    // The folder of the executable, with a trailing separator.
    const QString& ProgramFolder() const { return program_; }
    QString LanguagesFolder() const;
    QString LanguageFile(const QString& fileName) const;
    QString SoundsFolder() const;
    QString SmilesFolder() const;
    QString ThemesFolder() const;
    QString InternetFolder() const;
    // The sites file; its presence switches the internet features on.
    QString RequestsFile() const;
    QString PrefixFile() const;        // "prefix.uri"
    QString CustomDictionary() const;  // "customdic.txt"
    // A path from the settings, such as ".\Sounds\message.wav": backslashes
    // become "/", and a relative path is taken from the program folder,
    // which is the current directory once the main window has shown.
    QString ProgramPath(const QString& path) const;

    // --- data folder -----------------------------------------------------------
    // The shared data folder, without a trailing separator.
    const QString& DataFolder() const { return data_; }
    QString MachineKeyFile() const;  // "kestrava.dat"
    // The empty file that names the user who logged in last.
    QString LastUserMarker(int32_t uid) const;
    static QString LastUserMarkerPattern() { return QStringLiteral("*.kvr"); }

    // --- user folder -----------------------------------------------------------
    QString UserFolder(int32_t uid) const;
    // UserFolder + "/" + UID + extension, e.g. UserFile(uid, ".ini").
    QString UserFile(int32_t uid, const QString& extension) const;
    QString UserFile(int32_t uid, tUserFileKind kind) const;
    // The temporary file of the internet relay.
    QString RelayTempFile(int32_t uid) const;

    // The three subfolders that each login creates when missing.
    QString HistoryFolder(int32_t uid) const;
    QString PhotoFolder(int32_t uid) const;
    QString ReceivedFilesFolder(int32_t uid) const;
    // Old texts spell the history folder "HISTORY"; a case-sensitive file
    // system must still see one folder, so any spelling of a subfolder name
    // answers the folder that login creates.
    QString UserSubfolder(int32_t uid, const QString& name) const;

    // Per-contact files, named after the contact's UID.
    QString HistoryFile(int32_t uid, int32_t contactUid) const;
    QString ContactSmallPhoto(int32_t uid, int32_t contactUid) const;
    QString ContactLargePhoto(int32_t uid, int32_t contactUid) const;

private:
    QString program_;
    QString data_;
};

}  // namespace kestrava
