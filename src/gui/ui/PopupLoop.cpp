/*
 * RunPopup counts open pop-ups in openPopups around a local event loop that a hide-event filter
 * quits. NestedLoopOpen combines that count with Qt's own active modal and pop-up widgets.
 */
#include "ui/PopupLoop.h"

#include <QApplication>
#include <QEventLoop>

namespace kestrava {

namespace {

int openPopups = 0;

class tHideWatch : public QObject {
public:
    explicit tHideWatch(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};

}  // namespace

void RunPopup(QWidget& popup)
{
    QEventLoop loop;
    tHideWatch watch(loop);
    popup.installEventFilter(&watch);
    ++openPopups;
    popup.show();
    popup.activateWindow();
    // If show did not leave the window visible, no Hide event would arrive to quit the loop, so
    // the loop is not run.
    if (popup.isVisible()) loop.exec();
    --openPopups;
    popup.removeEventFilter(&watch);
}

bool NestedLoopOpen()
{
    return openPopups > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

}  // namespace kestrava
