#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kestrava {

// The own profile as the [AboutUser] section of the user's settings file
// keeps it (the nickname stays with the settings).
struct tOwnAbout {
    QString appointment;
    QString phone;
    int32_t birthday = 0;  // packed date; 0 = none, year 2400 = no year given
    QString aboutSelf;
    QString miniPhotoFile;  // where the pictures were last chosen from
    QString bigPhotoFile;
};

// The longest text about oneself that is kept.
inline constexpr int kMaxAboutSelf = 512;
// The year a birthday is stored with when none is given (a leap year, so
// that 29 February stays valid).
inline constexpr int kNoBirthYear = 2400;

tOwnAbout ReadOwnAbout(const QString& settingsPath);
// Writes the keys the profile window saves; false when the file could not
// be written.
bool WriteOwnAbout(const QString& settingsPath, const tOwnAbout& about);
// Only where the small picture (or the big photo) was last chosen from.
bool WriteOwnPictureSource(const QString& settingsPath, bool big, const QString& source);

// An announced number as the peers send it: decimal, possibly beyond 32
// bits or signed; read as 64-bit and the low 32 bits kept. Nothing when it
// is not a number.
std::optional<uint32_t> ParseLow32(const QByteArray& text);

// The five AboutUser fields; a missing picture is announced as 0.
QByteArray ComposeAboutUser(const QString& appointment, const QString& phone, int32_t birthday,
                            std::optional<uint32_t> miniCrc, std::optional<uint32_t> bigCrc);

struct tAboutUserFields {
    QByteArray appointment, phone;  // decoded, Windows-1251
    int32_t birthday = 0;           // packed; 0 when it was not a number
    uint32_t miniCrc = 0, bigCrc = 0;
};
// Nothing when the text runs out before the fourth field.
std::optional<tAboutUserFields> ParseAboutUser(QByteArray fields);

// A birthday from its day, month and year (kNoBirthYear for none), packed;
// nothing when that date does not exist or the year is outside 1900 up to
// thisYear (kNoBirthYear aside).
std::optional<int32_t> PackBirthday(int day, int month, int year, int thisYear);
// The console's form: "dd.mm.yyyy", "dd.mm" or "none" (0). Nothing when it
// is malformed or not a date.
std::optional<int32_t> ParseBirthdayText(const QString& text, int thisYear);
// Back to that form.
QString BirthdayText(int32_t packed);

struct tBirthday {
    int day = 0, month = 0, year = 0;  // all 0 for none
};
tBirthday UnpackBirthday(int32_t packed);
// A contact's birthday as the contact table keeps it, in the console's form.
QString BirthdayText(double birthday);

}  // namespace kestrava
