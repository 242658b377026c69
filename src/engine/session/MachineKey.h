#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrava {

class tRandomSource;

inline constexpr int kMachineKeyLineLength = 255;
inline constexpr int kMachineKeyLength = 39;

// shortest..longest random bytes from 1 to 255, never LF, CR or 26 (the old
// end-of-text mark), so that the text never ends or splits a line of the
// files it fills.
QByteArray RandomFillText(tRandomSource& random, int shortest, int longest);

// The key that enciphers every registration file of the workstation.
struct tMachineKey {
    QByteArray bytes;
    // A key from a damaged, short key file still opens what was written with
    // it, but nothing new is written with it: a short or empty key would
    // store the passwords barely enciphered or in clear.
    bool Writable() const { return bytes.size() == kMachineKeyLength; }
};

// Characters 253 to 255 of the key line, then every seventh from 7 to 252
// (counting from 1); of a short line, those it has.
QByteArray MachineKeyFromLine(const QByteArray& line);

// The workstation's key file: read, or first created when missing. The file
// is written under a name of its own and then linked to its place, which
// fails when another start made it meanwhile; either way the one file that
// exists is read, so two first starts at once share one full key and a
// crash never leaves a short one. Fails (with a Russian text) when the file
// can be neither created nor read.
std::optional<tMachineKey> LoadMachineKey(const QString& path, tRandomSource& random, QString* error = nullptr);

// Reads the key file without ever creating it; an empty key when it is
// missing or unreadable.
tMachineKey ReadMachineKey(const QString& path);

}  // namespace kestrava
