#pragma once
#include <QDateTime>
#include <cstdint>

namespace kestrava {

// A date and time as days since 30 December 1899 with the time of day as the
// fraction; 0 means "no date". This is the form the stored files use.
using tDateTime = double;

constexpr tDateTime kNoDate = 0.0;

tDateTime ToDateTime(const QDateTime& when);
QDateTime FromDateTime(tDateTime value);
int YearOf(tDateTime value);

// year * 2^20 + month * 2^16 + day * 2^11 + hour * 2^6 + minute.
int32_t PackDateTime(const QDateTime& when);
// A value that is not a valid date unpacks to kNoDate.
tDateTime UnpackDateTime(int32_t packed);

}  // namespace kestrava

namespace kestrava {

// The one short date format of the whole program, in conversations,
// history, pop-ups and date fields alike.
inline constexpr char kShortDateFormat[] = "d/MM/yyyy";

// The program's date-time text: "d/mm/yyyy hh:mm:ss", the time left out at
// midnight, as the sending side's locale was fixed to write it.
QString FormatDateTimeText(const QDateTime& when);
// Reads that text back (also without seconds or without the time); an
// invalid QDateTime when it does not parse.
QDateTime ParseDateTimeText(const QString& text);

}  // namespace kestrava
