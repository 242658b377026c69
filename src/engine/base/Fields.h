#pragma once
#include <QByteArray>
#include <optional>

namespace kestrava {

// Cuts the next colon-separated field off the remainder. Without a colon the
// whole remainder is the field; past the end every field is empty.
QByteArray NextField(QByteArray& remainder);

// A protocol integer: optional sign and decimal digits, within 32 bits.
std::optional<int32_t> ParseInt32(const QByteArray& text);
// A byte count: plain decimal digits (no sign) of at most max.
std::optional<int64_t> ParseByteCount(const QByteArray& text, int64_t max);

}  // namespace kestrava
