/*
 * Checks done() first, then runs a fresh nested event loop for about 10 ms at a time until done()
 * holds or the limit is reached; with a limit of zero done() is checked once.
 */
#include "app/EventWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrava {

void WaitWithEvents(int milliseconds, const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace kestrava
