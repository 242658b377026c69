#pragma once
#include <QString>

namespace kestrava {

// The shell shows at most 63 characters of a tray tip.
inline constexpr int kTrayTipLength = 63;

// A contact's name as a tip or a menu item may show it: control characters
// become blanks, "&" is doubled (no mnemonic), "<" is replaced by a
// look-alike (no markup), and the result is cut to 63 characters without
// splitting a doubled "&".
QString SafeTrayName(const QString& name);

// The normal tip: the tray caption prefix, " (", the status name, ") ",
// cut to 63 characters.
QString NormalTrayTip(const QString& trayCaptionPrefix, const QString& statusName);

}  // namespace kestrava
