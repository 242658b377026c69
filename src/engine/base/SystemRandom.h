#pragma once
#include <cstdint>
#include <stdexcept>

namespace kestrava {

// Where keys, fill text and new UIDs draw their randomness. The operating
// system's source is used in the program; tests script their own draws.
class tRandomSource {
public:
    virtual ~tRandomSource() = default;
    // Uniform in [0, bound); bound is at least 1.
    virtual uint32_t Below(uint32_t bound) = 0;
};

// The operating system's random source was not available.
class tRandomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kernel's random source (getrandom). Unlike the session's seeded
// generator, its draws cannot be replayed from a seed, which matters for
// keys and identities. Throws tRandomError when the kernel refuses.
class tSystemRandom final : public tRandomSource {
public:
    uint32_t Below(uint32_t bound) override;
};

}  // namespace kestrava
