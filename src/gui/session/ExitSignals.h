#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace kestrava {

// SIGINT, SIGTERM and SIGHUP reach the main thread's event loop as one call
// of `exit`: a signal handler may only write a byte to a pipe. One instance
// per process.
class tExitSignals : public QObject {
    Q_OBJECT

public:
    explicit tExitSignals(std::function<void()> exit, QObject* parent = nullptr);
    ~tExitSignals() override;

private:
    std::function<void()> exit_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrava
