#pragma once
#include <QObject>
#include <QThreadPool>

#include <functional>

namespace kestrava {

// Qt's blocking call waits on a semaphore inside Qt, where ThreadSanitizer
// cannot see it. These marks tell it what the semaphore guarantees: the
// worker's writes come before the work, the work's before the worker goes on.
// They do nothing in other builds.
void HandOverAcquire(void* order);
void HandOverRelease(void* order);

// Runs work on the thread of context (the main thread) and waits until it
// has run: how a worker hands something to the main thread and takes the
// answer. The main thread must never wait for a worker meanwhile.
template <typename tWork>
void CallAndWait(QObject* context, tWork&& work)
{
    int order = 0;
    HandOverRelease(&order);
    QMetaObject::invokeMethod(
        context,
        [&] {
            HandOverAcquire(&order);
            work();
            HandOverRelease(&order);
        },
        Qt::BlockingQueuedConnection);
    HandOverAcquire(&order);
}

// Starts work on a pool thread. The pool hands it over under a lock inside
// Qt, unseen by ThreadSanitizer: the mark says that everything written
// before the start is there for the work.
template <typename tWork>
void StartOnPool(QThreadPool& pool, tWork&& work)
{
    static int order = 0;
    std::function<void()> job = [work = std::forward<tWork>(work)]() mutable {
        HandOverAcquire(&order);
        work();
    };
    HandOverRelease(&order);
    pool.start(std::move(job));
}

}  // namespace kestrava
