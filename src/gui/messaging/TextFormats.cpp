#include "messaging/TextFormats.h"

#include "messaging/MessageTextStyles.h"

#include <QColor>
#include <QTextDocument>
#include <array>

namespace kestrava {

QFont MessageFont(int pointSize)
{
    QStringList families;
    for (const char* family : kMessageFontFamilies) families << QString::fromLatin1(family);
    QFont font;
    font.setFamilies(families);
    font.setPointSize(pointSize);
    return font;
}

QTextCharFormat MessageCharFormat(tTextStyle style)
{
    static const std::array<QTextCharFormat, kTextStyleCount> formats = [] {
        std::array<QTextCharFormat, kTextStyleCount> all;
        for (int i = 0; i < kTextStyleCount; ++i) {
            const tTextStyleSpec& spec = MessageTextStyles[i];
            // Only the properties a style sets: layout reads them for every
            // item, and a long message has thousands of items.
            QTextCharFormat& format = all[i];
            format.setFontFamilies(MessageFont(spec.pointSize).families());
            format.setFontPointSize(spec.pointSize);
            format.setFontWeight(spec.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(false);
            if (spec.underline) format.setFontUnderline(true);
            if (spec.colour.set) format.setForeground(QColor(spec.colour.red, spec.colour.green, spec.colour.blue));
        }
        return all;
    }();
    return formats[static_cast<int>(style)];
}

QString PlainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace kestrava
