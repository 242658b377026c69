/*
 * Formats a byte count by dividing by 1024 while above 1023 and printing two decimals with the
 * unit reached.
 */
#include "files/SizeText.h"

#include <array>

namespace kestrava {

QString SizeText(int64_t bytes)
{
    static const std::array<QString, 5> kUnits = {QStringLiteral("б."), QStringLiteral("Кб"), QStringLiteral("Мб"),
                                                  QStringLiteral("Гб"), QStringLiteral("Тб")};
    double value = double(bytes);
    size_t unit = 0;
    // For example, 1536 becomes "1.50 Кб", 1023 stays "1023.00 б.", and anything past terabytes
    // stays in "Тб".
    while (value > 1023 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 2) + u' ' + kUnits[unit];
}

}  // namespace kestrava
