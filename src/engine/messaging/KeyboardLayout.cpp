/*
 * Decides which way a text was mistyped and retypes it in the other keyboard layout, mapping each
 * character by its position in the two layout strings.
 */
#include "messaging/KeyboardLayout.h"

namespace kestrava {

bool TypedInNativeLayout(const QString& text, const tKeyboardLayouts& layouts)
{
    int native = 0, alternative = 0;
    for (const QChar c : text) {
        // A character both layouts share (the blank, say) tells nothing.
        const bool inNative = layouts.native.contains(c), inAlternative = layouts.alternative.contains(c);
        native += inNative && !inAlternative;
        alternative += inAlternative && !inNative;
    }
    // A tie, including an empty text, counts as typed in the alternative layout.
    return native > alternative;
}

QString ConvertKeyboardLayout(const QString& text, const tKeyboardLayouts& layouts, bool fromNative)
{
    const QString& from = fromNative ? layouts.native : layouts.alternative;
    const QString& to = fromNative ? layouts.alternative : layouts.native;
    QString converted = text;
    for (QChar& c : converted) {
        // When a character appears twice in a layout, its first occurrence decides; the bound
        // check leaves positions past the shorter string unchanged.
        const qsizetype k = from.indexOf(c);
        if (k >= 0 && k < to.size()) c = to[k];
    }
    return converted;
}

}  // namespace kestrava
