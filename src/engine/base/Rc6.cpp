/*
 * Implements RC6 with 32-bit words and 20 rounds in ECB mode. ExpandKey turns a non-empty key of
 * any length into the 44-word schedule once per tRc6Key, and EncryptBlock and DecryptBlock apply
 * it to each 16-byte block. Encipher adds 1 to 16 zero bytes before enciphering, while Decipher
 * and the block functions touch only whole blocks.
 */
#include "base/Rc6.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kestrava {

namespace {

constexpr int kRounds = 20;
constexpr int kKeyWords = 16;  // 64-byte prepared key
constexpr int kWords = tRc6Key::kScheduleWords;
// Two schedule words per round plus four for whitening, so s[42] and s[43] are the last.
static_assert(kWords == 2 * kRounds + 4);

using tSchedule = tRc6Key::tSchedule;

uint32_t LoadLe(const unsigned char* p)
{
    // Little-endian regardless of host, so the same bytes encipher alike on every machine.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLe(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

tSchedule ExpandKey(const QByteArray& key)
{
    // The key is repeated from its start until its length is a multiple of
    // 64 bytes; the words are then folded into sixteen.
    QByteArray prepared = key;
    // Needs a non-empty key, which the constructor ensures. Example: a 10-byte key grows to 20,
    // 30, ..., 60 bytes, then takes 4 more to reach 64.
    while (prepared.size() % 64 != 0) {
        const qsizetype need = 64 - prepared.size() % 64;
        prepared.append(key.left(need));
    }
    std::array<uint32_t, kKeyWords> l{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(prepared.constData());
    for (qsizetype n = 0; n < prepared.size() / 4; ++n) {
        const uint32_t k = LoadLe(bytes + 4 * n);
        uint32_t& word = l[n % kKeyWords];
        // Each key word is rotated in by its own value and folded into l[n % 16]; for a 64-byte
        // key each l word receives exactly one key word, since rotl(0, x) ^ k is k.
        word = std::rotl(word, int(k % 32)) ^ k;
    }

    tSchedule s{};
    s[0] = 0xB7E15163u;
    for (int i = 1; i < kWords; ++i) s[i] = s[i - 1] + 0x9E3779B9u;
    uint32_t a = 0, b = 0;
    int i = 0, j = 0;
    // 3 * 44 = 132 mixing steps; a and b carry each result into the next step.
    for (int step = 0; step < 3 * kWords; ++step) {
        a = s[i] = std::rotl(s[i] + a + b, 3);
        b = l[j] = std::rotl(l[j] + a + b, int((a + b) % 32));
        i = (i + 1) % kWords;
        j = (j + 1) % kKeyWords;
    }
    return s;
}

void EncryptBlock(const tSchedule& s, unsigned char* block)
{
    uint32_t a = LoadLe(block), b = LoadLe(block + 4), c = LoadLe(block + 8), d = LoadLe(block + 12);
    b += s[0];
    d += s[1];
    for (int r = 1; r <= kRounds; ++r) {
        // t and u depend only on b and d, which this round leaves unchanged before the registers
        // rotate.
        const uint32_t t = std::rotl(b * (2 * b + 1), 5);
        const uint32_t u = std::rotl(d * (2 * d + 1), 5);
        a = std::rotl(a ^ t, int(u % 32)) + s[2 * r];
        c = std::rotl(c ^ u, int(t % 32)) + s[2 * r + 1];
        const uint32_t oldA = a;
        a = b;
        b = c;
        c = d;
        d = oldA;
    }
    a += s[42];
    c += s[43];
    StoreLe(block, a);
    StoreLe(block + 4, b);
    StoreLe(block + 8, c);
    StoreLe(block + 12, d);
}

void DecryptBlock(const tSchedule& s, unsigned char* block)
{
    uint32_t a = LoadLe(block), b = LoadLe(block + 4), c = LoadLe(block + 8), d = LoadLe(block + 12);
    c -= s[43];
    a -= s[42];
    // Rotating back first restores the b and d that the matching encryption round used, so t and u
    // come out equal and the mixing can be undone.
    for (int r = kRounds; r >= 1; --r) {
        const uint32_t oldD = d;
        d = c;
        c = b;
        b = a;
        a = oldD;
        const uint32_t u = std::rotl(d * (2 * d + 1), 5);
        const uint32_t t = std::rotl(b * (2 * b + 1), 5);
        c = std::rotr(c - s[2 * r + 1], int(t % 32)) ^ u;
        a = std::rotr(a - s[2 * r], int(u % 32)) ^ t;
    }
    d -= s[1];
    b -= s[0];
    StoreLe(block, a);
    StoreLe(block + 4, b);
    StoreLe(block + 8, c);
    StoreLe(block + 12, d);
}

}  // namespace

tRc6Key::tRc6Key(const QByteArray& key) : empty_(key.isEmpty())
{
    // With an empty key the schedule stays zero and is never used.
    if (!empty_) schedule_ = ExpandKey(key);
}

void tRc6Key::EncipherBlocks(char* data, qsizetype size) const
{
    if (empty_) return;
    auto* p = reinterpret_cast<unsigned char*>(data);
    // Example: 20 bytes give one block; bytes 16 to 19 are not touched.
    for (qsizetype off = 0; off + 16 <= size; off += 16) EncryptBlock(schedule_, p + off);
}

void tRc6Key::DecipherBlocks(char* data, qsizetype size) const
{
    if (empty_) return;
    auto* p = reinterpret_cast<unsigned char*>(data);
    for (qsizetype off = 0; off + 16 <= size; off += 16) DecryptBlock(schedule_, p + off);
}

QByteArray tRc6Key::Encipher(const QByteArray& plain) const
{
    QByteArray padded = plain;
    // 5 bytes get 11 zeros, 16 bytes get 16 more; the padding is added even with an empty key,
    // which then leaves the padded text unenciphered.
    padded.append(16 - plain.size() % 16, '\0');
    EncipherBlocks(padded.data(), padded.size());
    return padded;
}

QByteArray tRc6Key::Decipher(const QByteArray& cipher) const
{
    QByteArray data = cipher;
    DecipherBlocks(data.data(), data.size());
    return data;
}

QByteArray EncipherText(const QByteArray& plain, const QByteArray& key)
{
    // Each call expands the key again.
    return tRc6Key(key).Encipher(plain);
}

QByteArray EncipherBlocks(const QByteArray& plain, const QByteArray& key)
{
    QByteArray data = plain;
    tRc6Key(key).EncipherBlocks(data.data(), data.size());
    return data;
}

QByteArray DecipherText(const QByteArray& cipher, const QByteArray& key)
{
    return tRc6Key(key).Decipher(cipher);
}

}  // namespace kestrava
