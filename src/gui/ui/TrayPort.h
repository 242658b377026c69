#pragma once
#include "ui/TrayClick.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <memory>

class QSystemTrayIcon;

namespace kestrava {

// The notification-area icon as the program uses it. The desktop's tray is
// one implementation; tests give their own.
class tTrayPort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the desktop has a tray now. Never waited for.
    virtual bool Available() const = 0;
    // Adds the icon, or changes the one shown.
    virtual void Show(const QIcon& icon, const QString& tip) = 0;
    virtual void Remove() = 0;
    virtual bool Shown() const = 0;

signals:
    // A mouse button was released on the icon, the pointer at this point.
    void released(tTrayButton button, QPoint pointer);
    // A tray appeared on the desktop, or went away.
    void availabilityChanged(bool available);
};

// QSystemTrayIcon: it picks the desktop's StatusNotifier or the older tray
// and registers again by itself when the panel restarts. Whether a tray
// exists is looked at every few seconds, so that a panel started later
// takes the icon.
class tSystemTrayPort : public tTrayPort {
    Q_OBJECT

public:
    explicit tSystemTrayPort(QObject* parent = nullptr);
    ~tSystemTrayPort() override;

    bool Available() const override;
    void Show(const QIcon& icon, const QString& tip) override;
    void Remove() override;
    bool Shown() const override;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    QTimer watch_;
    bool available_ = false;
};

}  // namespace kestrava
