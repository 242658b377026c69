#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace kestrava {

// While the program is locked nothing of a conversation, a history, a
// profile or a service message may be read or used. The curtain hides every
// window but those left to it (the main window with its padlock, the unlock
// window), keeps off the screen any window that opens meanwhile (a message
// that arrives, a service message), and shows the windows again as they
// were when it opens. Windows that only pass by (pop-ups, notices, hints)
// are hidden and not brought back; a modal question that runs its own loop
// is left to end on its own.
class tLockCurtain : public QObject {
    Q_OBJECT

public:
    explicit tLockCurtain(QObject* parent = nullptr);
    ~tLockCurtain() override;

    // A window (with the windows it owns) that stays usable while locked.
    void Leave(QWidget* window);
    void Close();
    void Open();
    // The session ended while locked: its windows went with it.
    void Forget();
    bool Closed() const { return closed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Covers(const QWidget* window) const;
    void Conceal(QWidget* window);

    struct tHidden {
        QPointer<QWidget> window;
        bool minimized = false;
    };
    std::vector<tHidden> hidden_;
    std::vector<QPointer<QWidget>> left_;
    bool closed_ = false;
};

}  // namespace kestrava
