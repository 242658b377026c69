#pragma once
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace kestrava {

// The spacings of the message dialog, in dialog units of its font: a
// quarter of the average character width across, an eighth of the line
// height down, so that the dialog grows with the font.
struct tDialogUnits {
    int x = 6;
    int y = 13;

    static tDialogUnits Of(const QFontMetrics& metrics);
    int Across(int units) const { return units * x / 4; }
    int Down(int units) const { return units * y / 8; }
};

// The side of the kind's picture.
constexpr int kMessagePictureSize = 32;

// Where each part of the message dialog goes, in client coordinates.
struct tMessageLayout {
    QRect picture;
    QRect text;
    std::vector<QRect> buttons;
    QSize client;
    // The dialog's height as the user sees it, title bar included.
    int height = 0;
};

// Lines of a message: its line breaks (CR LF, or LF alone) + 1.
int MessageLineCount(const QString& text);

// The picture 4 px up; the text 2 px down for one line, 2 px up for two,
// 4 px up for more; the buttons 20, 12 or 10 px below the text, centred;
// the height the buttons' bottom + 42. Only the client area is ours to size,
// so it is that height less the title bar.
tMessageLayout LayoutMessage(const tDialogUnits& units, QSize textSize, int lineCount,
                             const std::vector<int>& buttonWidths, int titleBarHeight);

// The dialog's place: centred on the active window and pulled back inside
// the screen when a visible window is active, else centred on the screen.
QPoint PlaceDialog(QSize dialog, const std::optional<QRect>& activeWindow, const QRect& screen);

}  // namespace kestrava
