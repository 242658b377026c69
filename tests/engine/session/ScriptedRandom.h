#pragma once
#include "base/SystemRandom.h"

#include <deque>

namespace kestrava::test {

// Answers the scripted draws first (each reduced below the bound), then the
// system's own.
class tScriptedRandom final : public tRandomSource {
public:
    explicit tScriptedRandom(std::deque<uint32_t> draws = {}) : draws_(std::move(draws)) {}
    uint32_t Below(uint32_t bound) override
    {
        if (draws_.empty()) return system_.Below(bound);
        const uint32_t value = draws_.front();
        draws_.pop_front();
        return value % bound;
    }
    size_t Left() const { return draws_.size(); }

private:
    std::deque<uint32_t> draws_;
    tSystemRandom system_;
};

}  // namespace kestrava::test
