#include "files/BulkPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrava {

namespace {
constexpr int kBulkNiceStep = 10;
constexpr int kLowestNice = 19;
}  // namespace

void LowerThreadPriorityForBulkWork()
{
    // On Linux a nice value belongs to the thread, not to the process.
    const auto self = id_t(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, self);
    if (current == -1 && errno != 0) return;
    // Failing only costs responsiveness, never the transfer.
    ::setpriority(PRIO_PROCESS, self, std::min(current + kBulkNiceStep, kLowestNice));
}

}  // namespace kestrava
