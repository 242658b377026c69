#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace kestrava::test {

// Runs the event loop until the condition holds or the time is up; answers
// the condition. Tests wait on outcomes, never on fixed sleeps.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A port that every loopback address from 127.0.0.2 up to the given last one
// can listen on just now; each test process gets its own.
uint16_t FreeLoopbackPort(int lastHost = 20);

}  // namespace kestrava::test
