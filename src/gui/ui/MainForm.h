#pragma once
#include <QWidget>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace kestrava {

// The main window. For now it holds the contact list, or, while the program
// is locked, a padlock that asks for the unlock window. The program decides
// what activation and closing mean: the window only reports them.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    // The caption from the tray caption prefix: its first 25 characters,
    // one leading blank fewer when it starts with two.
    void SetCaption(const QString& trayCaptionPrefix);
    // The logged-in user's list; null removes it. The view stays owned by
    // the caller.
    void SetContactList(QWidget* view);
    void SetLocked(bool locked);
    bool Locked() const;

    // Brings a window that lies partly outside the work area back to the
    // place of a first start. True when it moved.
    bool KeepOnWorkArea();

    QToolButton* ButtonUnlock;

signals:
    void activated();
    // The window's close command.
    void closeRequested();
    // Esc: the window is to be hidden, where something can bring it back.
    void hideRequested();
    // The padlock was clicked at this point of the screen.
    void unlockRequested(QPoint pointer);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStackedLayout* pages_;
    QWidget* listPage_;
    QWidget* list_ = nullptr;
};

}  // namespace kestrava
