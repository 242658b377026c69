#pragma once
// What the whole-system benchmarks add to the test helpers they share
// (workstations on 127.0.0.x, free ports, waiting with the event loop).
#include "support/Wait.h"
#include "support/Workstation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kestrava::bench {

using test::tWorkstation;
using test::WaitFor;

inline QByteArray Host(int n)
{
    return "127.0.0." + QByteArray::number(n);
}

// The longest stretch the main thread spent without coming back to its
// event loop, seen by a 1 ms heartbeat.
class tBusyMeter : public QObject {
public:
    tBusyMeter()
    {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double LongestMs() const { return longest_ / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The value below which the fraction p of the values lie.
inline double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

inline void Report(const char* what, double value, const char* unit)
{
    std::printf("%-58s %12.1f %s\n", what, value, unit);
    std::fflush(stdout);
}

}  // namespace kestrava::bench
