/*
 * Makes labels, tooltips and captions show outside text literally. Labels switch to plain text
 * with links and text interaction off, tooltips become escaped rich text, and captions have each
 * ampersand doubled.
 */
#include "app/PlainText.h"

#include <QTextDocument>

namespace kestrava {

tPlainLabel::tPlainLabel(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    MakePlain(*this);
}

tPlainLabel::tPlainLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    MakePlain(*this);
    setText(text);
}

void MakePlain(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setOpenExternalLinks(false);
    label.setTextInteractionFlags(Qt::NoTextInteraction);
}

QString PlainToolTip(const QString& text)
{
    // An empty text gives a null string rather than an empty paragraph of markup.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString PlainCaption(const QString& text)
{
    QString caption = text;
    return caption.replace(u'&', QStringLiteral("&&"));
}

}  // namespace kestrava
