#include "base/SystemRandom.h"

#include <sys/random.h>
#include <cerrno>
#include <cstring>
#include <string>

namespace kestrava {

namespace {

uint32_t Word()
{
    uint32_t word = 0;
    for (;;) {
        const ssize_t n = ::getrandom(&word, sizeof word, 0);
        if (n == ssize_t(sizeof word)) return word;
        if (n < 0 && errno != EINTR)
            throw tRandomError(std::string("getrandom: ") + std::strerror(errno) + " (" + std::to_string(errno) + ")");
    }
}

}  // namespace

uint32_t tSystemRandom::Below(uint32_t bound)
{
    if (bound <= 1) return 0;
    // Rejection keeps every value equally likely: words in the incomplete
    // last run of the range would favour the small values.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        const uint32_t word = Word();
        if (word < limit) return word % bound;
    }
}

}  // namespace kestrava
