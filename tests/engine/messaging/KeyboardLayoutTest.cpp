#include "messaging/KeyboardLayout.h"

#include <gtest/gtest.h>

using namespace kestrava;

TEST(KeyboardLayout, RetypesTextInTheOtherLayout)
{
    const tKeyboardLayouts layouts{QStringLiteral(" йцукенгшщзхъфывапролджэячсмитьбю.ЙЦУКЕН"),
                                   QStringLiteral(" qwertyuiop[]asdfghjkl;'zxcvbnm,./QWERTY")};
    const struct {
        QString typed;
        bool native;
        QString converted;
    } cases[] = {
        {QStringLiteral("ghbdtn vbh"), false, QStringLiteral("привет мир")},
        {QStringLiteral("руддщ"), true, QStringLiteral("hello")},
        // 'G' is no key of these short strings; the comma is the key of 'б'.
        {QStringLiteral("Ghbdtn, 42!"), false, QStringLiteral("Gриветб 42!")},
        {QStringLiteral("123 !?"), false, QStringLiteral("123 !?")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypedInNativeLayout(c.typed, layouts), c.native) << c.typed.toStdString();
        EXPECT_EQ(ConvertKeyboardLayout(c.typed, layouts, c.native), c.converted) << c.typed.toStdString();
    }
    // A string cut short converts what both strings hold.
    EXPECT_EQ(ConvertKeyboardLayout(QStringLiteral("mb"), {QStringLiteral("ьи"), QStringLiteral("m")}, false),
              QStringLiteral("ьb"));
}
