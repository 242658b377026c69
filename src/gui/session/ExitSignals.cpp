/*
 * Turns SIGINT, SIGTERM and SIGHUP into one call of the exit callback on the event loop: the
 * handler only writes a byte into a self-pipe, and a socket notifier on the pipe's read end drains
 * it and calls exit.
 */
#include "session/ExitSignals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace kestrava {

namespace {

int signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int)
{
    // The handler can interrupt code that is about to read errno, so the write's errno is put
    // back.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

tExitSignals::tExitSignals(std::function<void()> exit, QObject* parent) : QObject(parent), exit_(std::move(exit))
{
    // A full non-blocking pipe makes the handler's write fail rather than hang; without a pipe no
    // handler is installed.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("kestrava: no pipe for the exit signals (errno %d)", errno);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        exit_();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) ::sigaction(number, &action, nullptr);
}

tExitSignals::~tExitSignals()
{
    // Default actions return before the pipe closes, so a late signal never writes to a closed
    // descriptor.
    for (int number : kSignals) std::signal(number, SIG_DFL);
    notifier_.reset();
    for (int& fd : signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace kestrava
