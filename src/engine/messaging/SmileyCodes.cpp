/*
 * Holds a 6 by 49 table of smiley codes and a hash from each code to its number. Set rebuilds the
 * hash from the whole table.
 */
#include "messaging/SmileyCodes.h"

namespace kestrava {

bool tSmileyCodes::IsSmileyNumber(int number)
{
    // Zero, negative numbers and index 0 or 50 to 99 are all rejected: 150 gives index 50, and
    // -101 gives group -1.
    const int group = number / 100, index = number % 100;
    return group >= 1 && group <= kGroups && index >= 1 && index <= kPerGroup;
}

void tSmileyCodes::Set(int number, const QByteArray& code)
{
    if (!IsSmileyNumber(number)) return;
    codes_[number / 100 - 1][number % 100 - 1] = code;
    // The lookup index follows the table order, so it is rebuilt whole.
    first_.clear();
    // Walking backwards lets an earlier entry overwrite a later one with the same code, so the
    // first one wins: with ":)" at both 302 and 105, Find gives 105.
    for (int g = kGroups; g >= 1; --g)
        for (int i = kPerGroup; i >= 1; --i) {
            const QByteArray& c = codes_[g - 1][i - 1];
            if (!c.isEmpty()) first_.insert(c, g * 100 + i);
        }
}

QByteArray tSmileyCodes::Code(int number) const
{
    return IsSmileyNumber(number) ? codes_[number / 100 - 1][number % 100 - 1] : QByteArray();
}

int tSmileyCodes::Find(const QByteArray& code) const
{
    return code.isEmpty() ? 0 : first_.value(code, 0);
}

}  // namespace kestrava
