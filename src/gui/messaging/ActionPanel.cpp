/*
 * Draws the typing text centred in the panel one letter at a time, each letter white or black by
 * the flag at the same index, and turns any mouse press into Clicked. SetFrame stores the pair and
 * schedules a repaint, so painting always uses the last pair given.
 */
#include "messaging/ActionPanel.h"

#include <QPainter>

namespace kestrava {

TActionPanel::TActionPanel(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TActionPanel::SetFrame(const QString& text, const std::vector<bool>& white)
{
    text_ = text;
    white_ = white;
    update();
}

void TActionPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (text_.isEmpty()) return;
    QPainter painter(this);
    const QFontMetrics metrics = painter.fontMetrics();
    // Starts from the whole text's centred left edge; a letter past the end of the flags is drawn
    // black.
    int x = (width() - metrics.horizontalAdvance(text_)) / 2;
    const int y = (height() + metrics.ascent() - metrics.descent()) / 2;
    for (qsizetype i = 0; i < text_.size(); ++i) {
        const bool white = size_t(i) < white_.size() && white_[size_t(i)];
        painter.setPen(white ? Qt::white : Qt::black);
        painter.drawText(x, y, QString(text_[i]));
        x += metrics.horizontalAdvance(text_[i]);
    }
}

void TActionPanel::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    emit Clicked();
}

}  // namespace kestrava
