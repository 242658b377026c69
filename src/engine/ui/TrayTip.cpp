/*
 * Builds tray-tip text within the shell's 63-character limit. SafeTrayName rewrites a name one
 * character at a time and stops at the first piece that would overflow; NormalTrayTip joins the
 * caption prefix and the status name, then cuts the result.
 */
#include "ui/TrayTip.h"

namespace kestrava {

QString SafeTrayName(const QString& name)
{
    QString safe;
    safe.reserve(qMin(name.size(), kTrayTipLength) + 1);
    for (const QChar c : name) {
        QString piece;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            piece = QStringLiteral(" ");
        else if (c == u'&')
            piece = QStringLiteral("&&");
        else if (c == u'<')
            piece = QString(QChar(0x2039));  // single left-pointing angle quotation mark
        else
            piece = c;
        // A piece goes in whole or not at all. With 62 characters kept, a "&" (the piece "&&")
        // would make 64, so the loop ends and 62 characters are returned.
        if (safe.size() + piece.size() > kTrayTipLength) break;
        safe += piece;
    }
    return safe;
}

QString NormalTrayTip(const QString& trayCaptionPrefix, const QString& statusName)
{
    return (trayCaptionPrefix + QStringLiteral(" (") + statusName + QStringLiteral(") ")).left(kTrayTipLength);
}

}  // namespace kestrava
