#pragma once
#include <cstdint>

namespace kestrava {

// Seconds since the last keyboard or mouse input of the user.
class tIdleSource {
public:
    virtual ~tIdleSource() = default;
    virtual uint32_t IdleSeconds() = 0;
};

// Where nothing tells the input time (the headless peer): never idle.
class tNoIdleSource final : public tIdleSource {
public:
    uint32_t IdleSeconds() override { return 0; }
};

}  // namespace kestrava
