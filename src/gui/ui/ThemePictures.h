#pragma once
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QStringView>

namespace kestrava {

// Theme pictures in the forms the windows use. A name the theme lacks gives
// an empty picture and a warning in the log (see LoadThemePng).

QPixmap ThemePixmap(QStringView name);
// Every size the theme holds for the icon.
QIcon ThemeIcon(QStringView name);
// The pointer picture with its stored hot spot; the arrow when missing.
QCursor ThemeCursor(QStringView name);

}  // namespace kestrava
