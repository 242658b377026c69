#include "ui/LockCurtain.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

namespace kestrava {

namespace {

// A window the user opened and would look for again; others only pass by.
bool Restorable(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

tLockCurtain::tLockCurtain(QObject* parent) : QObject(parent) {}

tLockCurtain::~tLockCurtain()
{
    if (closed_) qApp->removeEventFilter(this);
}

void tLockCurtain::Leave(QWidget* window)
{
    left_.emplace_back(window);
}

bool tLockCurtain::Covers(const QWidget* window) const
{
    if (!window || !window->isWindow()) return false;
    // A question in a loop of its own ends it when hidden, and its caller
    // would take that for an answer.
    if (window->windowModality() == Qt::ApplicationModal) return false;
    for (const QWidget* owner = window; owner; owner = owner->parentWidget())
        if (std::any_of(left_.begin(), left_.end(), [owner](const QPointer<QWidget>& left) { return left == owner; }))
            return false;
    return true;
}

void tLockCurtain::Conceal(QWidget* window)
{
    const bool known = std::any_of(hidden_.begin(), hidden_.end(),
                                   [window](const tHidden& hidden) { return hidden.window == window; });
    if (!known && Restorable(window)) hidden_.push_back({window, window->isMinimized()});
    window->hide();
}

void tLockCurtain::Close()
{
    if (closed_) return;
    closed_ = true;
    qApp->installEventFilter(this);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && Covers(window)) Conceal(window);
}

void tLockCurtain::Open()
{
    if (!closed_) return;
    closed_ = false;
    qApp->removeEventFilter(this);
    const std::vector<tHidden> hidden = std::move(hidden_);
    hidden_.clear();
    for (const tHidden& entry : hidden) {
        if (!entry.window) continue;
        if (entry.minimized)
            entry.window->showMinimized();
        else
            entry.window->show();
    }
}

void tLockCurtain::Forget()
{
    hidden_.clear();
    if (closed_) qApp->removeEventFilter(this);
    closed_ = false;
}

bool tLockCurtain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    // Pop-ups and hints open over the windows left usable; the others are
    // hidden at the lock.
    const Qt::WindowType type = window->windowType();
    if (!closed_ || type == Qt::Popup || type == Qt::ToolTip || !Covers(window)) return false;
    // The show event comes before the window reaches the screen: told to
    // stay off it, the window is never drawn there, and it is hidden for
    // good once the code that showed it has finished.
    window->setAttribute(Qt::WA_DontShowOnScreen, true);
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(window)] {
            if (!window) return;
            if (closed_) {
                Conceal(window);
                window->setAttribute(Qt::WA_DontShowOnScreen, false);
            } else if (window->testAttribute(Qt::WA_DontShowOnScreen)) {
                // Unlocked meanwhile: onto the screen after all.
                window->setAttribute(Qt::WA_DontShowOnScreen, false);
                if (window->isVisible()) {
                    window->hide();
                    window->show();
                }
            }
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace kestrava
