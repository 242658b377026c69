/*
 * Ties a contact's settings to the user's per-contact settings file and the contact table. The
 * constructor registers LoadContactSettings for the ReadContacts login stage, which fills every
 * record from its section. Settings joins the record with the file's spam-only keys. Save updates
 * the record first and then writes the section unless the file already matches. Nothing is cached,
 * so each call rereads the file at path_.
 */
#include "contacts/ContactSettingsFile.h"

#include "app/LoginSequence.h"
#include "base/IniFile.h"
#include "base/IniWriter.h"
#include "contacts/ContactTable.h"

namespace kestrava {

tContactSettingsFile::tContactSettingsFile(QString path, tContactTable& table, tLoginSequence& login)
    : path_(std::move(path)), table_(table)
{
    login.Add(tLoginStage::ReadContacts, [this] { LoadContactSettings(); });
}

void tContactSettingsFile::LoadContactSettings()
{
    // The reader leaves the file behind normalised (an empty one when there
    // was none), as every settings-style file is.
    const tIniFile file(path_);
    for (tContact& contact : table_.ContactTable) ApplyContactSettings(ReadContactSettings(file, contact.UID), contact);
}

tContactSettings tContactSettingsFile::Stored(int32_t uid) const
{
    // The file is opened with tWriteBack::No, unlike the login read, which leaves it normalised.
    return ReadContactSettings(tIniFile(path_, tIniFile::tWriteBack::No), uid);
}

tContactSettings tContactSettingsFile::Settings(int32_t uid) const
{
    const tContactSettings stored = Stored(uid);
    const int index = table_.FindContactByUid(uid);
    // For a UID missing from the table, the file's values alone are returned.
    return index < 0 ? stored : ContactSettingsOf(table_.ContactTable[size_t(index)], stored);
}

tContactSettingsFile::tSaved tContactSettingsFile::Save(int32_t uid, const tContactSettings& settings)
{
    const int index = table_.FindContactByUid(uid);
    // The record takes the settings even when the write is skipped or fails.
    if (index >= 0) ApplyContactSettings(settings, table_.ContactTable[size_t(index)]);
    // This compares against the file, not the record, so a record-only change still reports
    // Unchanged.
    if (Stored(uid) == settings) return tSaved::Unchanged;
    tIniWriter writer(path_);
    const QByteArray section = QByteArray::number(uid);
    // All 20 keys of the section are written each time.
    for (const auto& [key, value] : ContactSettingValues(settings)) writer.WriteString(section, key, value);
    return writer.Commit() ? tSaved::Saved : tSaved::Failed;
}

QString tContactSettingsFile::SaveFailureText() const
{
    return QStringLiteral("Не удалось сохранить настройки контакта в файл\r\n") + path_;
}

}  // namespace kestrava
