#pragma once
#include <QString>

namespace kestrava {

// Ctrl+Backspace in a message window retypes text typed in the wrong
// keyboard layout. The language file gives the characters of the keys in
// order for the native and the alternative layout; a character at position k
// of one string is the one at position k of the other.
struct tKeyboardLayouts {
    QString native, alternative;
};

// Which way to convert: the program cannot ask the desktop which layout the
// keys were typed in, so the text tells: it goes to the other layout from the
// one more of its characters belong to.
bool TypedInNativeLayout(const QString& text, const tKeyboardLayouts& layouts);

// Every character of one layout becomes that of the same key in the other;
// characters of neither stay. Layout strings of different lengths convert
// only as far as both go.
QString ConvertKeyboardLayout(const QString& text, const tKeyboardLayouts& layouts, bool fromNative);

}  // namespace kestrava
