#pragma once
#include <QByteArray>
#include <QHash>
#include <array>

namespace kestrava {

// The text codes of the smileys, 6 groups of 49. A smiley is known by its
// SmileyNumber, group * 100 + index (101..149, ..., 601..649); an entry
// without a picture has an empty code. Filled once at start-up from the
// smiley set; empty until then, so every code shows as its text.
class tSmileyCodes {
public:
    static constexpr int kGroups = 6;
    static constexpr int kPerGroup = 49;

    static bool IsSmileyNumber(int number);

    // Ignored for a number outside the table.
    void Set(int number, const QByteArray& code);
    QByteArray Code(int number) const;
    // The first number, in group and index order, whose code equals the
    // given one exactly; 0 when none.
    int Find(const QByteArray& code) const;

private:
    std::array<std::array<QByteArray, kPerGroup>, kGroups> codes_;
    QHash<QByteArray, int> first_;
};

}  // namespace kestrava
