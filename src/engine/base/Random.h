#pragma once
#include <cstdint>
#include <mutex>
#include <random>

namespace kestrava {

// The session's one random generator, seeded once. Tests seed it themselves.
class tRandom {
public:
    explicit tRandom(uint64_t seed) : engine_(seed) {}
    static uint64_t FreshSeed();

    // Uniform in [low, high].
    int32_t Between(int32_t low, int32_t high);
    // A UID or message id: eight decimal digits, 10000000..99999998.
    int32_t NewId() { return Between(10000000, 99999998); }

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

}  // namespace kestrava
