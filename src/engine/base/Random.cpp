/*
 * Hands out uniform integers from one 64-bit Mersenne Twister, each draw taken under the mutex so
 * threads can share it.
 */
#include "base/Random.h"

namespace kestrava {

uint64_t tRandom::FreshSeed()
{
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
}

int32_t tRandom::Between(int32_t low, int32_t high)
{
    std::lock_guard lock(mutex_);
    return std::uniform_int_distribution<int32_t>(low, high)(engine_);
}

}  // namespace kestrava
