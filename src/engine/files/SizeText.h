#pragma once
#include <QString>
#include <cstdint>

namespace kestrava {

// A byte count as the transfer windows show it: divided by 1024 while above
// 1023, two decimals, and the unit "б.", "Кб", "Мб", "Гб" or "Тб".
QString SizeText(int64_t bytes);

}  // namespace kestrava
