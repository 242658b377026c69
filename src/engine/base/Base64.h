#pragma once
#include <QByteArray>

namespace kestrava {

// Standard Base64 (RFC 4648), "=" padding, no line breaks.
QByteArray EncodeBase64(const QByteArray& bytes);

// Lenient decoder: characters outside the alphabet are skipped, a pad mark in
// the third or fourth place of a group ends decoding, an incomplete final group
// is dropped. Never fails; damaged text simply yields fewer bytes.
QByteArray DecodeBase64(const QByteArray& text);

}  // namespace kestrava
