#include "session/CapsLock.h"

#include <QGuiApplication>
#include <QLatin1StringView>

// After every Qt header: these define macros that clash with Qt names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace kestrava {

bool CapsLockOn()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1StringView("xcb")) return false;
    Display* display = nullptr;
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) display = x11->display();
#endif
    unsigned state = 0;
    if (!display || XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return false;
    // Caps Lock is the first indicator of the core keyboard.
    return (state & 1u) != 0;
}

}  // namespace kestrava
