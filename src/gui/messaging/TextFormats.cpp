/*
 * Turns the message style table into fonts and character formats for the conversation views. The
 * formats for all styles are built together on the first call and reused after that.
 */
#include "messaging/TextFormats.h"

#include "messaging/MessageTextStyles.h"

#include <QColor>
#include <QTextDocument>
#include <array>

namespace kestrava {

QFont MessageFont(int pointSize)
{
    QStringList families;
    // Qt tries the families in list order, so the table order decides which installed font wins.
    for (const char* family : kMessageFontFamilies) families << QString::fromLatin1(family);
    QFont font;
    font.setFamilies(families);
    font.setPointSize(pointSize);
    return font;
}

QTextCharFormat MessageCharFormat(tTextStyle style)
{
    // A function-local static is initialised once, even when the first calls come from several
    // threads.
    static const std::array<QTextCharFormat, kTextStyleCount> formats = [] {
        std::array<QTextCharFormat, kTextStyleCount> all;
        for (int i = 0; i < kTextStyleCount; ++i) {
            const tTextStyleSpec& style = MessageTextStyles[i];
            // Only the properties a style sets: layout reads them for every
            // item, and a long message has thousands of items.
            QTextCharFormat& format = all[i];
            format.setFontFamilies(MessageFont(style.pointSize).families());
            format.setFontPointSize(style.pointSize);
            format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(false);
            if (style.underline) format.setFontUnderline(true);
            // Without a colour no foreground is set, so the text keeps the document's default
            // colour.
            if (style.colour.set) format.setForeground(QColor(style.colour.red, style.colour.green, style.colour.blue));
        }
        return all;
    }();
    // The style must be below kTextStyleCount, or the array is indexed out of range.
    return formats[static_cast<int>(style)];
}

}  // namespace kestrava
