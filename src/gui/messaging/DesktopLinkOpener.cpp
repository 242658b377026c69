/*
 * Opens a link with the desktop's default handler, showing the wait cursor until the call returns.
 */
#include "messaging/DesktopLinkOpener.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>

namespace kestrava {

bool tDesktopLinkOpener::OpenUrl(const QUrl& url)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool opened = QDesktopServices::openUrl(url);
    QGuiApplication::restoreOverrideCursor();
    return opened;
}

}  // namespace kestrava
