#pragma once
#include "contacts/ContactSettings.h"

#include <QString>

namespace kestrava {

class tContactTable;
class tLoginSequence;

// The per-contact settings file of the logged-in user (UID + ".prs"): read
// into the contact records at login, right after the contacts file, and
// written one section at a time when the user saves a contact's settings.
// Main thread.
class tContactSettingsFile {
public:
    tContactSettingsFile(QString path, tContactTable& table, tLoginSequence& login);

    const QString& Path() const { return path_; }
    // Fills every contact's record from its section (defaults without one).
    void LoadContactSettings();
    // The contact's settings as they stand: its record, and the spam keys
    // that only the file keeps.
    tContactSettings Settings(int32_t uid) const;

    enum class tSaved { Saved, Unchanged, Failed };
    // Copies the settings into the contact's record and writes its section,
    // keys in their fixed order, other sections untouched. Nothing is written
    // when the file already holds these values.
    tSaved Save(int32_t uid, const tContactSettings& settings);
    // The sentence for a failed save, in Russian.
    QString SaveFailureText() const;

private:
    tContactSettings Stored(int32_t uid) const;

    QString path_;
    tContactTable& table_;
};

}  // namespace kestrava
