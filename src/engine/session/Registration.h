#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace kestrava {

class tFolders;
class tRandomSource;
struct tMachineKey;

// One registered user, as the registration file holds it. Texts are
// Windows-1251 bytes; the history key is bytes that never pass through text,
// because history files are enciphered with exactly these bytes.
struct tRegistration {
    int32_t uid = 0;
    QByteArray nickName;
    QByteArray password;
    QByteArray groupName;
    bool isMale = true;
    QByteArray historyKey;
    bool noAskPassword = false;  // the start-up window logs in without asking

    bool operator==(const tRegistration&) const = default;
};

// Registration files outside these bounds are damage, not users: the
// smallest possible one (every free text empty) is 48 bytes.
inline constexpr qsizetype kMinRegistrationFileSize = 48;
inline constexpr qsizetype kMaxRegistrationFileSize = 64 * 1024;

// The plaintext of a registration file: fill text, UID in hexadecimal, nick
// name, password, group, sex, history key and the flag byte, each ended by
// LF, then fill text that makes the length a multiple of 16.
QByteArray ComposeRegistrationText(const tRegistration& user, tRandomSource& random);

// A deciphered registration; none unless it has exactly the writer's
// layout: eight lines ended by LF alone (fill of 25 to 34 bytes, the UID in
// eight upper-case hexadecimal digits, three texts without CR or NUL, sex 00
// or 01, a history key of 16 to 25 fill bytes, the flag byte 02 or 03), then
// 1 to 16 fill bytes that end the text at a multiple of 16. Fill bytes are
// 1 to 255 but LF, CR and 26.
std::optional<tRegistration> ParseRegistrationText(const QByteArray& plain, int32_t uid);

// A registration file as read from disk: whole blocks within the bounds
// above, deciphered with the workstation's key, then parsed.
std::optional<tRegistration> ReadRegistration(const QByteArray& file, const tMachineKey& key, int32_t uid);

// Whether every text can be stored: no LF, CR or NUL in the user's texts
// (they would split or end a line), a history key of 16 to 25 fill bytes,
// and a file within the bounds.
bool CanStoreRegistration(const tRegistration& user);

// Points after which a test may stop a registration write, as a crash
// would, or make it fail.
enum class tWriteStep { Created, Written, Flushed, Renamed };
struct tWriteFaults {
    std::optional<tWriteStep> crashAfter;  // leave everything as it is then
    bool failHalfWay = false;              // the data stops short, as on a full disk
};

// Writes the user's registration file. The enciphered text goes to a
// temporary file beside it, is flushed to the disk and renamed over the old
// file, so that a reader or a crash sees the old file or the new one, never
// a part. A ".bak" left by an interrupted older write is removed once the
// new file is in place. The user folder must exist. False when the key is
// not writable, a text cannot be stored, or a step fails; the old file then
// stays as it was.
bool WriteRegistrationFile(const tFolders& folders, const tMachineKey& key, const tRegistration& user,
                           tRandomSource& random, const tWriteFaults* faults = nullptr);

}  // namespace kestrava
