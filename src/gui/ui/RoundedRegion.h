#pragma once
#include <QRegion>
#include <QSize>

class QWidget;

namespace kestrava {

struct tSettings;

// Which setting rounds a window: the main window, message windows, the rest.
enum class tWindowShape { MainWindow = 0, MessageWindow = 1, Other = 2 };

// The rounded rectangle over the whole window, corners of 20 by 20 pixels.
QRegion RoundedRegion(QSize size);

// Rounds the window's corners when its setting is on and squares them when
// off; called on every resize. Only a frameless window is masked: the window
// manager draws the frame of the others, and a mask would cut it.
void ApplyRoundedRegion(QWidget& window, tWindowShape shape, const tSettings& settings);

}  // namespace kestrava
