#include "ui/X11IdleQuery.h"

#include <QGuiApplication>
#include <QLatin1StringView>

// After every Qt header: these define macros that clash with Qt names.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace kestrava {

std::unique_ptr<tX11IdleQuery> tX11IdleQuery::Open()
{
    // Under Wayland an X display may still exist (XWayland), but it only sees
    // the input given to X clients: the extension is trusted on xcb alone.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1StringView("xcb")) return nullptr;
    Display* display = nullptr;
    bool owned = false;
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) display = x11->display();
#endif
    if (!display) {
        display = XOpenDisplay(nullptr);
        owned = true;
    }
    if (!display) return nullptr;
    std::unique_ptr<tX11IdleQuery> query(new tX11IdleQuery(display, owned));
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase) || !query->IdleMs()) return nullptr;
    return query;
}

tX11IdleQuery::~tX11IdleQuery()
{
    if (owned_) XCloseDisplay(display_);
}

std::optional<uint64_t> tX11IdleQuery::IdleMs()
{
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info)) return std::nullopt;
    return info.idle;
}

}  // namespace kestrava
