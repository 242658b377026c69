#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>

namespace kestrava {

// An RC6-32/20 key whose schedule is computed once, for callers that
// encipher or decipher many short texts with the same key (history files).
// An empty key leaves the data as it is, like the functions below.
class tRc6Key {
public:
    static constexpr int kScheduleWords = 44;
    using tSchedule = std::array<uint32_t, kScheduleWords>;

    explicit tRc6Key(const QByteArray& key);

    // The same results as EncipherText and DecipherText with this key.
    QByteArray Encipher(const QByteArray& plain) const;
    QByteArray Decipher(const QByteArray& cipher) const;
    // Every whole 16-byte block in place; a shorter tail stays as it is.
    void EncipherBlocks(char* data, qsizetype size) const;
    void DecipherBlocks(char* data, qsizetype size) const;

private:
    bool empty_;
    tSchedule schedule_{};
};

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
