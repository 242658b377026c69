#include "app/CallAndWait.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace kestrava {

namespace {

// Qt's blocking call waits on a semaphore inside Qt, where ThreadSanitizer
// cannot see it. These marks tell it what the semaphore guarantees: the
// worker's writes come before the work, the work's before the worker goes on.
void Acquire([[maybe_unused]] void* order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(order);
#endif
}

void Release([[maybe_unused]] void* order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(order);
#endif
}

}  // namespace

void CallAndWait(QObject* context, const std::function<void()>& work)
{
    int order = 0;
    Release(&order);
    QMetaObject::invokeMethod(
        context,
        [&] {
            Acquire(&order);
            work();
            Release(&order);
        },
        Qt::BlockingQueuedConnection);
    Acquire(&order);
}

}  // namespace kestrava
