#pragma once
#include <QPointer>
#include <QWidget>
#include <atomic>

class QPlainTextEdit;
class QPushButton;

namespace kestrava {

class tSession;

// The hidden diagnostics window: a log of the network machinery, a button
// that lists its queues and threads, and one that switches the listener.
// Lines reach the log from any thread, but only while the window is shown.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    void AttachSession(tSession* session);

    // Safe from any thread.
    bool Shown() const { return shown_; }
    // Safe from any thread: the line is handed to the window's thread, in
    // the order of the calls, and dropped while the window is hidden.
    void Log(const QString& line);

    void Button1Click();
    void Button2Click();

    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::atomic<bool> shown_{false};
    QPointer<tSession> session_;
};

}  // namespace kestrava
