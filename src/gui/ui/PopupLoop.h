#pragma once
#include <QPointer>
#include <QWidget>

namespace kestrava {

// Shows a pop-up window and runs a local event loop until it is hidden.
// The window grabs the input (Qt::Popup): a click outside closes it.
void RunPopup(QWidget& popup);

// True while a pop-up, a menu or a modal dialog of the program is open:
// a nested event loop runs, and the tray must not start another one.
bool NestedLoopOpen();

}  // namespace kestrava
