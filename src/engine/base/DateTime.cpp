/*
 * Converts between QDateTime, the day-count tDateTime, a packed 32-bit form and the program's
 * d/MM/yyyy text. Packed values unpack straight into day counts without any time-zone lookup, and
 * text parsing tries formats from the most detailed to the least.
 */
#include "base/DateTime.h"

#include <cmath>

namespace kestrava {

namespace {
const QDate kEpoch(1899, 12, 30);
}

tDateTime ToDateTime(const QDateTime& when)
{
    if (!when.isValid()) return kNoDate;
    const qint64 days = kEpoch.daysTo(when.date());
    // Example: noon adds 43200000 / 86400000 = 0.5 to the day count.
    const double fraction = when.time().msecsSinceStartOfDay() / 86400000.0;
    return double(days) + fraction;
}

QDateTime FromDateTime(tDateTime value)
{
    const double days = std::floor(value);
    // floor moves negative values to the earlier day, so -0.25 gives the day before the epoch at
    // 18:00.
    const qint64 ms = std::llround((value - days) * 86400000.0);
    return QDateTime(kEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

int YearOf(tDateTime value)
{
    return kEpoch.addDays(qint64(std::floor(value))).year();
}

int32_t PackDateTime(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Fields take minute 6 bits, hour 5, day 5 and month 4, with the year from bit 20 upward.
    return int32_t((uint32_t(d.year()) << 20) | (uint32_t(d.month()) << 16) | (uint32_t(d.day()) << 11) |
                   (uint32_t(t.hour()) << 6) | uint32_t(t.minute()));
}

tDateTime UnpackDateTime(int32_t packed)
{
    const auto p = uint32_t(packed);
    const int year = int(p >> 20), month = int((p >> 16) & 0xF), day = int((p >> 11) & 0x1F);
    const int hour = int((p >> 6) & 0x1F), minute = int(p & 0x3F);
    const QDate date(year, month, day);
    // Year 0 and out-of-range fields fail, so a packed zero gives kNoDate.
    if (year < 1 || !date.isValid() || hour > 23 || minute > 59) return kNoDate;
    // Straight from the fields: a local QDateTime would cost a time-zone
    // lookup per value and move a time inside a daylight-saving gap.
    return double(kEpoch.daysTo(date)) + (hour * 60 + minute) / 1440.0;
}

}  // namespace kestrava

namespace kestrava {

QString FormatDateTimeText(const QDateTime& when)
{
    // Exact midnight drops the time, which the last parse format reads back.
    if (when.time() == QTime(0, 0)) return when.toString(QStringLiteral("d/MM/yyyy"));
    return when.toString(QStringLiteral("d/MM/yyyy HH:mm:ss"));
}

QDateTime ParseDateTimeText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Longest format first: a text with hours and minutes but no seconds fails the first format
    // and matches the second.
    for (const char* format : {"d/M/yyyy H:mm:ss", "d/M/yyyy H:mm", "d/M/yyyy"}) {
        const QDateTime parsed = QDateTime::fromString(trimmed, QString::fromLatin1(format));
        if (parsed.isValid()) return parsed;
    }
    return {};
}

}  // namespace kestrava
