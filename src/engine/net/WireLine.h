#pragma once
#include <QByteArray>

namespace kestrava {

class tRc6Key;

inline constexpr char kLinePrefix[] = "Kestrava:";       // main protocol
inline constexpr char kFileLinePrefix[] = "KestravaF:";  // file-data connection
inline constexpr qsizetype kLinePrefixLength = 9;
inline constexpr qsizetype kFileLinePrefixLength = 10;
// The longest line the listener reads, CR included, LF excluded.
inline constexpr qsizetype kMaxLineLength = 16384;

// The key every peer of this installation uses for every protocol line.
const QByteArray& WireKey();
// How WireKey is derived: constant * 10^18 in 80-bit precision, truncated to
// 64 bits, upper-case hexadecimal of at least five digits.
QByteArray DeriveWireKey(long double constant);

// "Kestrava:" + Base64(RC6(payload + padding)), without the line end.
QByteArray ComposeLine(const QByteArray& payload, const QByteArray& key = WireKey());
// The payload of a line body (the text after the prefix): decoded, deciphered
// and stripped of every trailing byte of value 32 or less.
QByteArray OpenLineBody(const QByteArray& body, const QByteArray& key = WireKey());
// The same with the key's schedule computed once, for a reader of many lines.
QByteArray OpenLineBody(const QByteArray& body, const tRc6Key& key);
// Like OpenLineBody, but takes a whole line with or without its prefix.
QByteArray OpenLine(const QByteArray& line, const QByteArray& key = WireKey());

QByteArray StripTrailingControl(QByteArray text);

}  // namespace kestrava
