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
            QFont font = MessageFont(spec.pointSize);
            font.setBold(spec.bold);
            font.setItalic(false);
            font.setUnderline(spec.underline);
            QTextCharFormat& format = all[i];
            format.setFont(font, QTextCharFormat::FontPropertiesAll);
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
