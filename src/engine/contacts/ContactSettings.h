#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace kestrava {

class tIniFile;
struct tContact;

// What the user set for one contact: the section of the per-contact
// settings file named by the contact's UID. Texts are Windows-1251 bytes, as
// the file keeps them. Four of the spam keys live only in the file; the rest
// are copied into the contact's record at login and on saving.
struct tContactSettings {
    QByteArray Avatar = "MAIN";  // "MAIN", "NONE" or the path of another picture
    bool Blind2PStatus = false;
    bool InformIn = false, InformOut = false, PlayIn = false, PlayOut = false;
    QByteArray AltSoundIn, AltSoundOut;
    bool BanAnyNotices = false, CheckSpam = false;
    QByteArray SpamList;  // Base64 of the words joined by CR LF
    bool SpamCaseSensitive = false, NoticeContactAboutBan = false, NoticeUserAboutBan = false;
    bool AutoReceiveFiles = false;
    QByteArray AltFolder4Files;
    bool FilesInSubfolders = false, NoticeAboutNewFile = false, AutoOpenFolder = false, OpenFolderInMinimize = false;

    bool operator==(const tContactSettings&) const = default;
};

// The keys in the order a section is written.
inline constexpr std::array<const char*, 20> kContactSettingKeys = {
    "Avatar",
    "Blind2PStatus",
    "InformIn",
    "InformOut",
    "PlayIn",
    "PlayOut",
    "AltSoundIn",
    "AltSoundOut",
    "BanAnyNotices",
    "CheckSpam",
    "SpamList",
    "SpamCaseSensitive",
    "NoticeContactAboutBan",
    "NoticeUserAboutBan",
    "AutoReceiveFiles",
    "AltFolder4Files",
    "FilesInSubfolders",
    "NoticeAboutNewFile",
    "AutoOpenFolder",
    "OpenFolderInMinimize",
};

// A contact's section; missing keys take the defaults.
tContactSettings ReadContactSettings(const tIniFile& file, int32_t uid);
// Every key with its value as written, in the order above.
QList<std::pair<QByteArray, QByteArray>> ContactSettingValues(const tContactSettings& settings);
// Sets one key from its written form; false for an unknown key or a value
// that key cannot take (a switch is "0" or "1", a path must be storable).
bool SetContactSetting(tContactSettings& settings, const QByteArray& key, const QByteArray& value);

// The record fields of a contact, and back (the spam keys that only the file
// keeps are taken from `stored`).
void ApplyContactSettings(const tContactSettings& settings, tContact& contact);
tContactSettings ContactSettingsOf(const tContact& contact, const tContactSettings& stored);

// The word list: the stored form holds the words joined by CR LF, in Base64;
// empty lines are dropped on the way in.
QStringList SpamWords(const QByteArray& spamList);
QByteArray SpamListOf(const QStringList& lines);

// A path as the file stores it: Windows-1251 bytes. None when the path holds
// a control character or a character that Windows-1251 cannot carry, since
// it would come back from the file as another path.
std::optional<QByteArray> StorablePath(const QString& path);

}  // namespace kestrava
