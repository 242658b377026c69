#pragma once
#include "app/Settings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace kestrava {

struct tSettingsReadOptions {
    // The administrator's workstation given on the command line; when set it
    // replaces the file's SysAdmin.
    QString commandLineSysAdmin;
    // Whether the extended-status picture list holds a picture with this
    // number. Unset: every picture exists.
    std::function<bool(uint8_t picture)> xStatusPictureExists;
};

// Reads the user's settings file (UserFile(uid, ".ini")) into `settings`,
// replacing every field: a missing or unreadable key takes its default, byte
// and word keys keep their low part, and the values are then settled:
// StatusOnline (Offline, OffComp and unknown names start Online; Locked
// starts the program locked and hidden), ReStart, ShowLastRecords (at most
// 20), Phrase1, the
// extended-status pictures, and the scan range, which AutoScan derives from
// `ownAddress`. The reader writes the file back normalised.
void ReadUserSettings(const QString& path, const QByteArray& ownAddress, tSettings& settings,
                      const tSettingsReadOptions& options = {});

// Writes every key the program owns into the file, leaving the others (the
// own profile, Background, ShowSelf, unknown keys) as they are. False when
// the file could not be read or saved; the caller carries on regardless.
bool WriteUserSettings(const QString& path, const tSettings& settings);

// Sets one setting at run time from its section, key and value as the
// file writes them; false for an unknown key or a value it cannot take.
bool SetUserSetting(tSettings& settings, QByteArrayView section, QByteArrayView key, const QByteArray& value);

// The two keys the start-up window reads before anyone has logged in.
struct tStartupKeys {
    uint8_t Delay = 0;
    bool RoundedOther = true;
    // The language of messages shown before the login has read the rest.
    QString LanguageFile = QStringLiteral("Russian.ini");
};
tStartupKeys ReadStartupKeys(const QString& settingsPath);

// The ".btn" file: read at login, never written by the program.
struct tButtonSettings {
    // The shared-folder button of a message window opens the contact's share
    // on a right press, and a plain click does nothing.
    bool ContactShare = false;
};
tButtonSettings ReadButtonSettings(const QString& path);

}  // namespace kestrava
