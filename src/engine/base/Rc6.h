#pragma once
#include <QByteArray>

namespace kestrava {

// Zero padding (1..16 bytes, never 0) followed by RC6-32/20 in ECB mode.
QByteArray EncipherText(const QByteArray& plain, const QByteArray& key);

// RC6-32/20 ECB encryption of every whole block, without padding; a shorter
// tail is copied as it is. For stored texts that fill their last block
// themselves.
QByteArray EncipherBlocks(const QByteArray& plain, const QByteArray& key);

// RC6-32/20 ECB decryption of every whole block; a shorter tail is copied as
// it is and the zero padding stays in the result.
QByteArray DecipherText(const QByteArray& cipher, const QByteArray& key);

}  // namespace kestrava
