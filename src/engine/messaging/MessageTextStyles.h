#pragma once
#include "messaging/ItemSink.h"

#include <array>
#include <cstdint>

namespace kestrava {

struct tStyleColour {
    bool set = false;  // false: the view's default text colour
    uint8_t red = 0, green = 0, blue = 0;
};

struct tTextStyleSpec {
    const char* name;
    int pointSize;
    tStyleColour colour;
    bool bold = false;
    bool underline = false;
    bool link = false;
};

// The font every style asks for, and what stands in for it where it is not
// installed, in order of preference.
inline constexpr std::array<const char*, 3> kMessageFontFamilies = {"Tahoma", "DejaVu Sans", "Liberation Sans"};

// The one style table of every conversation view, indexed by tTextStyle.
// Two styles share the name "Heading4Phrase1"; views address styles by index.
inline constexpr std::array<tTextStyleSpec, kTextStyleCount> MessageTextStyles = {{
    {"Normal text", 9, {}},
    {"Heading4Me", 8, {true, 0, 0, 255}, true},
    {"Heading4Contact", 8, {true, 255, 0, 0}, true},
    {"Time4Chat", 8, {true, 64, 64, 64}},
    {"Jump 1", 9, {true, 0, 0, 128}, false, true, true},
    {"CRLF", 15, {}, true},
    {"Heading4Service", 8, {true, 192, 0, 192}, true},
    {"Heading4Phrase1", 8, {true, 255, 0, 0}, true},
    {"Heading4Phrase1", 8, {true, 255, 0, 0}},
}};

// The orange of the line that sets a contact's status block apart.
inline constexpr tStyleColour kStatusSeparatorColour = {true, 255, 165, 0};

}  // namespace kestrava
