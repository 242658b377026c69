/*
 * Derives year-relative values from whatever Now() returns; the fake clock keeps its time behind a
 * mutex.
 */
#include "base/Clock.h"

namespace kestrava {

int tClock::SecondOfYear() const
{
    const QDateTime now = Now();
    const QDateTime start(QDate(now.date().year(), 1, 1), QTime(0, 0));
    return int(start.secsTo(now));
}

int tClock::PreviousYearSeconds() const
{
    // A leap previous year gives 31622400 seconds, any other year 31536000.
    return QDate::isLeapYear(Now().date().year() - 1) ? 366 * 86400 : 365 * 86400;
}

QDateTime tFakeClock::Now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

void tFakeClock::Set(const QDateTime& when)
{
    std::lock_guard lock(mutex_);
    now_ = when;
}

void tFakeClock::Advance(qint64 seconds)
{
    std::lock_guard lock(mutex_);
    now_ = now_.addSecs(seconds);
}

}  // namespace kestrava
