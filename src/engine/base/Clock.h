#pragma once
#include <QDateTime>
#include <atomic>
#include <mutex>

namespace kestrava {

// Every engine decision that depends on the time of day asks a clock it was
// given, so that tests can move time instead of waiting for it.
class tClock {
public:
    virtual ~tClock() = default;
    virtual QDateTime Now() const = 0;  // local time

    int MinuteOfHour() const { return Now().time().minute(); }
    // Seconds since 1 January 00:00:00 of the current year.
    int SecondOfYear() const;
    // Length in seconds of the year before the current one.
    int PreviousYearSeconds() const;
};

class tSystemClock final : public tClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is moved; safe to read from any thread.
class tFakeClock final : public tClock {
public:
    explicit tFakeClock(const QDateTime& start) : now_(start) {}
    QDateTime Now() const override;
    void Set(const QDateTime& when);
    void Advance(qint64 seconds);

private:
    mutable std::mutex mutex_;
    QDateTime now_;
};

}  // namespace kestrava
