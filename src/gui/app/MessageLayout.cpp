/*
 * Pure geometry for the message dialog, computed from plain values. It converts font metrics into
 * dialog units, counts message lines, lays out the picture, the text and the centred button row,
 * and places the dialog on the screen.
 */
#include "app/MessageLayout.h"

#include <algorithm>

namespace kestrava {

namespace {

int TextShift(int lineCount)
{
    return lineCount == 1 ? 2 : lineCount == 2 ? -2 : -4;
}

int ButtonGap(int lineCount)
{
    return lineCount == 1 ? 20 : lineCount == 2 ? 12 : 10;
}

}  // namespace

tDialogUnits tDialogUnits::Of(const QFontMetrics& metrics)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The advance of the 52 letters divided by 26 is twice the average width; adding 1 and halving
    // rounds it. For example, 312 px gives 12, then 6.
    return {std::max(1, (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2), std::max(1, metrics.height())};
}

int MessageLineCount(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty text counts as one line; a lone CR is not a break.
    return int(lines.count(u'\n')) + 1;
}

tMessageLayout LayoutMessage(const tDialogUnits& units, QSize textSize, int lineCount,
                             const std::vector<int>& buttonWidths, int titleBarHeight)
{
    const int horzMargin = units.Across(8), vertMargin = units.Down(8);
    const int horzSpacing = units.Across(10), buttonSpacing = units.Across(4);
    const int buttonHeight = units.Down(14);

    tMessageLayout layout;
    layout.picture = QRect(horzMargin, vertMargin - 4, kMessagePictureSize, kMessagePictureSize);
    layout.text =
        QRect(QPoint(horzMargin + kMessagePictureSize + horzSpacing, vertMargin + TextShift(lineCount)), textSize);

    int groupWidth = 0;
    for (int width : buttonWidths) groupWidth += width;
    groupWidth += buttonSpacing * std::max(0, int(buttonWidths.size()) - 1);
    // Takes the wider of the text's right edge and the button row, then adds the right margin.
    // With units 6×13 the margin is 12: text 401 wide at x = 59 ends at 460, two 75-px buttons
    // with 6 spacing need 168, so the width is 472.
    const int clientWidth = std::max(layout.text.right() + 1, horzMargin + groupWidth) + horzMargin;

    const int buttonTop = layout.text.bottom() + 1 + ButtonGap(lineCount);
    // With a width of 472 and a 156-px button group, the row starts at 158.
    int x = (clientWidth - groupWidth) / 2;
    for (int width : buttonWidths) {
        layout.buttons.emplace_back(x, buttonTop, width, buttonHeight);
        x += width + buttonSpacing;
    }
    layout.height = buttonTop + buttonHeight + 42;
    layout.client = QSize(clientWidth, layout.height - titleBarHeight);
    return layout;
}

QPoint PlaceDialog(QSize dialog, const std::optional<QRect>& activeWindow, const QRect& screen)
{
    if (!activeWindow)
        return screen.topLeft() +
               QPoint((screen.width() - dialog.width()) / 2, (screen.height() - dialog.height()) / 2);
    QPoint place = activeWindow->topLeft() +
                   QPoint((activeWindow->width() - dialog.width()) / 2, (activeWindow->height() - dialog.height()) / 2);
    // min comes first and max last, so a dialog wider than the screen keeps its left edge on the
    // screen's. A 500-px dialog centred to 1650 on a 1920-px screen is pulled back to 1420.
    place.setX(std::max(std::min(place.x(), screen.right() + 1 - dialog.width()), screen.left()));
    place.setY(std::max(std::min(place.y(), screen.bottom() + 1 - dialog.height()), screen.top()));
    return place;
}

}  // namespace kestrava
