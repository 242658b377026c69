/*
 * Moves one contact's settings between four forms: the INI section, tContactSettings, written
 * key/value pairs and the contact's record. Two tables pair each key with a member pointer, text
 * keys apart from switch keys, so reading, listing and setting all use the same names.
 * ContactSettingValues walks kContactSettingKeys instead, so sections come out in the fixed
 * written order. The record copy leaves out SpamList, SpamCaseSensitive, NoticeContactAboutBan and
 * NoticeUserAboutBan. SpamWords and SpamListOf convert the spam word list to and from its Base64
 * form, and StorablePath checks that a path survives the file.
 */
#include "contacts/ContactSettings.h"

#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/IniFile.h"
#include "contacts/ContactTable.h"

namespace kestrava {

namespace {

// Each key with the member it fills: texts and switches apart.
struct tTextKey {
    const char* key;
    QByteArray tContactSettings::*member;
};
struct tSwitchKey {
    const char* key;
    bool tContactSettings::*member;
};

// The 5 text keys and the 15 switch keys below together cover the 20 names of kContactSettingKeys.
// A name listed there but in neither table would be written with an empty value.
constexpr tTextKey kTextKeys[] = {
    {"Avatar", &tContactSettings::Avatar},
    {"AltSoundIn", &tContactSettings::AltSoundIn},
    {"AltSoundOut", &tContactSettings::AltSoundOut},
    {"SpamList", &tContactSettings::SpamList},
    {"AltFolder4Files", &tContactSettings::AltFolder4Files},
};

constexpr tSwitchKey kSwitchKeys[] = {
    {"Blind2PStatus", &tContactSettings::Blind2PStatus},
    {"InformIn", &tContactSettings::InformIn},
    {"InformOut", &tContactSettings::InformOut},
    {"PlayIn", &tContactSettings::PlayIn},
    {"PlayOut", &tContactSettings::PlayOut},
    {"BanAnyNotices", &tContactSettings::BanAnyNotices},
    {"CheckSpam", &tContactSettings::CheckSpam},
    {"SpamCaseSensitive", &tContactSettings::SpamCaseSensitive},
    {"NoticeContactAboutBan", &tContactSettings::NoticeContactAboutBan},
    {"NoticeUserAboutBan", &tContactSettings::NoticeUserAboutBan},
    {"AutoReceiveFiles", &tContactSettings::AutoReceiveFiles},
    {"FilesInSubfolders", &tContactSettings::FilesInSubfolders},
    {"NoticeAboutNewFile", &tContactSettings::NoticeAboutNewFile},
    {"AutoOpenFolder", &tContactSettings::AutoOpenFolder},
    {"OpenFolderInMinimize", &tContactSettings::OpenFolderInMinimize},
};

// The value bytes a text may hold: no control byte, nothing that a file line
// or the reader's trimming would change.
bool StorableBytes(const QByteArray& bytes)
{
    for (char c : bytes)
        if (uchar(c) < 32 || uchar(c) == 127) return false;
    // A value such as " x" is refused, because trimming on reading would bring it back as "x".
    return bytes == bytes.trimmed();
}

}  // namespace

tContactSettings ReadContactSettings(const tIniFile& file, int32_t uid)
{
    const QByteArray section = QByteArray::number(uid);
    tContactSettings settings;
    // Each key falls back to the field's current default, so a missing Avatar stays "MAIN".
    for (const tTextKey& k : kTextKeys) settings.*k.member = file.ReadString(section, k.key, settings.*k.member);
    for (const tSwitchKey& k : kSwitchKeys) settings.*k.member = file.ReadBool(section, k.key, settings.*k.member);
    return settings;
}

QList<std::pair<QByteArray, QByteArray>> ContactSettingValues(const tContactSettings& settings)
{
    QList<std::pair<QByteArray, QByteArray>> values;
    // Each key is looked up in both tables, so the order follows the written list and not the
    // tables.
    for (const char* key : kContactSettingKeys) {
        QByteArray value;
        for (const tTextKey& k : kTextKeys)
            if (qstrcmp(k.key, key) == 0) value = settings.*k.member;
        for (const tSwitchKey& k : kSwitchKeys)
            if (qstrcmp(k.key, key) == 0) value = settings.*k.member ? "1" : "0";
        values.append({key, value});
    }
    return values;
}

bool SetContactSetting(tContactSettings& settings, const QByteArray& key, const QByteArray& value)
{
    // The key must match exactly, letter case included.
    for (const tTextKey& k : kTextKeys) {
        if (key != k.key) continue;
        // An empty value passes, so a text can be cleared.
        if (!StorableBytes(value)) return false;
        settings.*k.member = value;
        return true;
    }
    for (const tSwitchKey& k : kSwitchKeys) {
        if (key != k.key) continue;
        // A value such as "true" or "2" is refused and leaves the setting as it was.
        if (value != "0" && value != "1") return false;
        settings.*k.member = value == "1";
        return true;
    }
    return false;
}

void ApplyContactSettings(const tContactSettings& s, tContact& c)
{
    c.Avatar = s.Avatar;
    c.Blind2PStatus = s.Blind2PStatus;
    c.InformIn = s.InformIn;
    c.InformOut = s.InformOut;
    c.PlayIn = s.PlayIn;
    c.PlayOut = s.PlayOut;
    c.AltSoundIn = s.AltSoundIn;
    c.AltSoundOut = s.AltSoundOut;
    c.BanAnyNotices = s.BanAnyNotices;
    c.CheckSpam = s.CheckSpam;
    c.AutoReceiveFiles = s.AutoReceiveFiles;
    c.AltFolder4Files = s.AltFolder4Files;
    c.FilesInSubfolders = s.FilesInSubfolders;
    c.NoticeAboutNewFile = s.NoticeAboutNewFile;
    c.AutoOpenFolder = s.AutoOpenFolder;
    c.OpenFolderInMinimize = s.OpenFolderInMinimize;
}

tContactSettings ContactSettingsOf(const tContact& c, const tContactSettings& stored)
{
    // Starting from stored carries through the four spam keys that the record lacks.
    tContactSettings s = stored;
    // An empty avatar in the record falls back to the stored one instead of being saved empty.
    s.Avatar = c.Avatar.isEmpty() ? stored.Avatar : c.Avatar;
    s.Blind2PStatus = c.Blind2PStatus;
    s.InformIn = c.InformIn;
    s.InformOut = c.InformOut;
    s.PlayIn = c.PlayIn;
    s.PlayOut = c.PlayOut;
    s.AltSoundIn = c.AltSoundIn;
    s.AltSoundOut = c.AltSoundOut;
    s.BanAnyNotices = c.BanAnyNotices;
    s.CheckSpam = c.CheckSpam;
    s.AutoReceiveFiles = c.AutoReceiveFiles;
    s.AltFolder4Files = c.AltFolder4Files;
    s.FilesInSubfolders = c.FilesInSubfolders;
    s.NoticeAboutNewFile = c.NoticeAboutNewFile;
    s.AutoOpenFolder = c.AutoOpenFolder;
    s.OpenFolderInMinimize = c.OpenFolderInMinimize;
    return s;
}

QStringList SpamWords(const QByteArray& spamList)
{
    QStringList words;
    // Only CR LF separates words, so a lone LF stays inside a word.
    for (const QString& line : FromCp1251(DecodeBase64(spamList)).split(QStringLiteral("\r\n")))
        if (!line.isEmpty()) words << line;
    return words;
}

QByteArray SpamListOf(const QStringList& lines)
{
    QStringList words;
    for (const QString& line : lines)
        if (!line.isEmpty()) words << line;
    // With no words left this gives empty bytes, not the Base64 of an empty text. For example
    // {"a","","b"} is stored as "a\r\nb", and SpamWords returns {"a","b"}.
    return words.isEmpty() ? QByteArray() : EncodeBase64(ToCp1251(words.join(QStringLiteral("\r\n"))));
}

std::optional<QByteArray> StorablePath(const QString& path)
{
    const QByteArray bytes = ToCp1251(path);
    // Comparing the decoded bytes with the path catches characters that Windows-1251 lacks.
    // StorableBytes then checks the file form.
    if (FromCp1251(bytes) != path || !StorableBytes(bytes)) return std::nullopt;
    return bytes;
}

}  // namespace kestrava
