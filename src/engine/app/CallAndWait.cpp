/*
 * Under ThreadSanitizer these tell the tool of an acquire and a release on the given address,
 * which is how CallAndWait and StartOnPool mark their hand-overs; in other builds they are empty.
 */
#include "app/CallAndWait.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace kestrava {

void HandOverAcquire([[maybe_unused]] void* order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(order);
#endif
}

void HandOverRelease([[maybe_unused]] void* order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(order);
#endif
}

}  // namespace kestrava
