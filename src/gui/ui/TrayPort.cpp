/*
 * Wraps a QSystemTrayIcon. Activation reasons become tTrayButton values, reported with the pointer
 * position. A repeating 3-second timer checks whether a tray exists and signals only when the
 * answer changes.
 */
#include "ui/TrayPort.h"

#include <QCursor>
#include <QSystemTrayIcon>

namespace kestrava {

tSystemTrayPort::tSystemTrayPort(QObject* parent)
    : tTrayPort(parent),
      icon_(std::make_unique<QSystemTrayIcon>()),
      available_(QSystemTrayIcon::isSystemTrayAvailable())
{
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        tTrayButton button = tTrayButton::Other;
        // Trigger maps to Left and Context to Right; any other reason, such as a double or middle
        // click, becomes Other.
        if (reason == QSystemTrayIcon::Trigger)
            button = tTrayButton::Left;
        else if (reason == QSystemTrayIcon::Context)
            button = tTrayButton::Right;
        // The pointer position is read when the signal is handled, not taken from the click
        // itself.
        emit released(button, QCursor::pos());
    });
    watch_.setInterval(3000);
    connect(&watch_, &QTimer::timeout, this, [this] {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (available == available_) return;
        available_ = available;
        emit availabilityChanged(available);
    });
    watch_.start();
}

tSystemTrayPort::~tSystemTrayPort() = default;

bool tSystemTrayPort::Available() const
{
    return available_;
}

void tSystemTrayPort::Show(const QIcon& icon, const QString& tip)
{
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
    // A later call only updates the picture and the tip of an icon already shown.
    if (!icon_->isVisible()) icon_->show();
}

void tSystemTrayPort::Remove()
{
    icon_->hide();
}

bool tSystemTrayPort::Shown() const
{
    return icon_->isVisible();
}

}  // namespace kestrava
