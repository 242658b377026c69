/*
 * Builds every path the program uses from two roots. The program folder, kept with a trailing
 * slash, holds the shipped files such as languages, sounds, smiles and themes. The data folder,
 * kept without a trailing slash, holds the machine key file and one folder per user named by uid.
 * A user's files are named by the uid plus a suffix chosen by kind, and a contact's files by the
 * contact's uid inside the History or Photo subfolder.
 */
#include "app/Folders.h"

#include "app/DataRoot.h"

namespace kestrava {

namespace {

// The canonical spellings of the three known subfolders; UserSubfolder maps these names, in any
// letter case, back to them.
const QString kHistory = QStringLiteral("History");
const QString kPhoto = QStringLiteral("Photo");
const QString kReceivedFiles = QStringLiteral("RcvdFiles");

}  // namespace

QString Extension(tUserFileKind kind)
{
    switch (kind) {
        case tUserFileKind::Registration:
            return QStringLiteral(".dat");
        case tUserFileKind::RegistrationBackup:
            return QStringLiteral(".bak");
        case tUserFileKind::Settings:
            return QStringLiteral(".ini");
        case tUserFileKind::Buttons:
            return QStringLiteral(".btn");
        case tUserFileKind::WindowPlaces:
            return QStringLiteral(".win");
        case tUserFileKind::GroupedContacts:
            return QStringLiteral(".grp");
        case tUserFileKind::SingleListContacts:
            return QStringLiteral(".one");
        case tUserFileKind::ContactSettings:
            return QStringLiteral(".prs");
        case tUserFileKind::StoredAnswers:
            return QStringLiteral(".sto");
        case tUserFileKind::Postponed:
            return QStringLiteral(".off");
        case tUserFileKind::Unread:
            return QStringLiteral(".unr");
        case tUserFileKind::OwnLists:
            return QStringLiteral(".lst");
        case tUserFileKind::Templates:
            return QStringLiteral(".msg");
        case tUserFileKind::Traffic:
            return QStringLiteral(".tfc");
        case tUserFileKind::SmallPhoto:
            return QStringLiteral(".jpg");
        case tUserFileKind::LargePhoto:
            return QStringLiteral(".jpeg");
        case tUserFileKind::ErrorLog:
            return QStringLiteral(".err");
        case tUserFileKind::TraceLog:
            return QStringLiteral(".log");
    }
    // Reached only for a value outside the listed kinds; the empty suffix then makes UserFile give
    // the bare uid name.
    return {};
}

tFolders::tFolders(QString programFolder, QString dataFolder)
    : program_(std::move(programFolder)), data_(std::move(dataFolder))
{
    // An empty program folder stays empty, so program paths are then relative to the current
    // directory.
    if (!program_.isEmpty() && !program_.endsWith(u'/')) program_ += u'/';
    while (data_.size() > 1 && data_.endsWith(u'/')) data_.chop(1);
}

tFolders tFolders::ForWorkstation(const QString& programFolder)
{
    // Reads the environment on every call and passes on any tDataRootError from CommonDataRoot.
    return tFolders(programFolder, CommonDataRoot());
}

QString tFolders::LanguagesFolder() const
{
    return program_ + QStringLiteral("Languages");
}
QString tFolders::LanguageFile(const QString& fileName) const
{
    return LanguagesFolder() + u'/' + fileName;
}
QString tFolders::SoundsFolder() const
{
    return program_ + QStringLiteral("Sounds");
}
QString tFolders::SmilesFolder() const
{
    return program_ + QStringLiteral("Smiles");
}
QString tFolders::ThemesFolder() const
{
    return program_ + QStringLiteral("Themes");
}
QString tFolders::InternetFolder() const
{
    return program_ + QStringLiteral("Internet");
}
QString tFolders::RequestsFile() const
{
    return InternetFolder() + QStringLiteral("/requests.cfg");
}
QString tFolders::PrefixFile() const
{
    return program_ + QStringLiteral("prefix.uri");
}
QString tFolders::CustomDictionary() const
{
    return program_ + QStringLiteral("customdic.txt");
}

// Backslashes become slashes first, so ".\\Sounds\\a.wav" turns into "./Sounds/a.wav" and then
// into the program folder plus "Sounds/a.wav".
QString tFolders::ProgramPath(const QString& path) const
{
    QString result = path;
    result.replace(u'\\', u'/');
    // Only a leading slash counts as absolute, and such a path comes back unchanged.
    if (result.startsWith(u'/')) return result;
    if (result.startsWith(QStringLiteral("./"))) result.remove(0, 2);
    return program_ + result;
}

QString tFolders::MachineKeyFile() const
{
    return data_ + QStringLiteral("/kestrava.dat");
}

QString tFolders::LastUserMarker(int32_t uid) const
{
    // The marker sits beside the user's folder, not inside it: uid 17 gives <data>/17.kvr.
    return data_ + u'/' + QString::number(uid) + QStringLiteral(".kvr");
}

QString tFolders::UserFolder(int32_t uid) const
{
    return data_ + u'/' + QString::number(uid);
}

QString tFolders::UserFile(int32_t uid, const QString& extension) const
{
    // For example, uid 17 with ".ini" gives <data>/17/17.ini.
    return UserFolder(uid) + u'/' + QString::number(uid) + extension;
}

QString tFolders::UserFile(int32_t uid, tUserFileKind kind) const
{
    return UserFile(uid, Extension(kind));
}

QString tFolders::RelayTempFile(int32_t uid) const
{
    // The name depends on nothing but the user folder, so each user has exactly one such path.
    return UserFolder(uid) + QStringLiteral("/$$$.bak");
}

QString tFolders::HistoryFolder(int32_t uid) const
{
    return UserFolder(uid) + u'/' + kHistory;
}
QString tFolders::PhotoFolder(int32_t uid) const
{
    return UserFolder(uid) + u'/' + kPhoto;
}
QString tFolders::ReceivedFilesFolder(int32_t uid) const
{
    return UserFolder(uid) + u'/' + kReceivedFiles;
}

QString tFolders::UserSubfolder(int32_t uid, const QString& name) const
{
    // A name that matches a known one in any letter case gets its canonical spelling, so "history"
    // gives <data>/17/History; any other name is used as given.
    for (const QString* known : {&kHistory, &kPhoto, &kReceivedFiles})
        if (name.compare(*known, Qt::CaseInsensitive) == 0) return UserFolder(uid) + u'/' + *known;
    return UserFolder(uid) + u'/' + name;
}

QString tFolders::HistoryFile(int32_t uid, int32_t contactUid) const
{
    // For example, uid 17 and contact 42 give <data>/17/History/42.hst.
    return HistoryFolder(uid) + u'/' + QString::number(contactUid) + QStringLiteral(".hst");
}

QString tFolders::ContactSmallPhoto(int32_t uid, int32_t contactUid) const
{
    // A contact's pictures use the same suffixes as the user's own, named by the contact's uid
    // inside Photo.
    return PhotoFolder(uid) + u'/' + QString::number(contactUid) + Extension(tUserFileKind::SmallPhoto);
}

QString tFolders::ContactLargePhoto(int32_t uid, int32_t contactUid) const
{
    return PhotoFolder(uid) + u'/' + QString::number(contactUid) + Extension(tUserFileKind::LargePhoto);
}

}  // namespace kestrava
