#pragma once
#include "session/Registration.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace kestrava {

// The texts the unlock window takes from the language file when shown.
struct tUnlockTexts {
    QString password;       // [MainForm] Password
    QString wrongPassword;  // [Warning] WrongPassword
    QString capsLock;       // [Warning] WarningCapsLock

    static tUnlockTexts Read(const QString& languageFilePath);
};

// The small window that ends the locked state: a padlock, a label and a
// masked password box, placed by the tray. A wrong password shows a warning
// beside it; the right one emits unlocked() and closes the window. The
// caller restores the status and the main window.
class TUnlockForm : public QDialog {
    Q_OBJECT

public:
    explicit TUnlockForm(QWidget* parent = nullptr);

    // Before each showing: the texts, the tray caption prefix and the
    // logged-in user, whose password unlocks.
    void Prepare(const tUnlockTexts& texts, const QString& trayCaptionPrefix, const tRegistration& user);
    void SetPadlock(const QPixmap& picture);
    // Shows the window above the bottom of the work area, its left edge at
    // the mouse unless it would not fit. It closes when it loses the
    // activation, unless it is to stay until used: without a tray nothing
    // else would ask for the password.
    void ShowAt(const QPoint& mouse, bool staysUntilUsed = false);
    bool StaysUntilUsed() const { return staysUntilUsed_; }

    void EditPasswordReturnPressed();

    QLabel* ImagePadlock;
    QLabel* LabelPassword;
    QLineEdit* EditPassword;
    // The warning beside the window; a tool tip window, so that showing it
    // does not take the activation that the unlock window closes without.
    QLabel* WarningBox;
    // Replaced by tests, which have no keyboard.
    std::function<bool()> capsLockOn;

signals:
    void unlocked();

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    tUnlockTexts texts_;
    tRegistration user_;
    bool staysUntilUsed_ = false;
};

}  // namespace kestrava
