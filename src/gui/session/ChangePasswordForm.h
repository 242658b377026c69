#pragma once
#include "session/Accounts.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kestrava {

class tFrontend;

// The change of the logged-in user's password, opened from the settings
// window. A view over tAccounts::ChangePassword.
class TChangePasswordForm : public QDialog {
    Q_OBJECT

public:
    TChangePasswordForm(tAccounts& accounts, tFrontend& frontend, QWidget* parent = nullptr);

    // The logged-in user: the password compared with, and the stored flag
    // that "Не спрашивать пароль на старте" starts from.
    void SetUser(const tRegistration& loggedIn);
    const tRegistration& User() const { return user_; }

    void ButtonSaveClick();

    QLineEdit* EditCurrent;
    QLineEdit* EditNew;
    QLineEdit* EditConfirmation;
    QCheckBox* CheckBoxNoAsk;
    QPushButton* ButtonSave;
    QPushButton* ButtonCancel;

signals:
    // The password (and flag) now stored; the caller keeps it in memory.
    void passwordChanged(const tRegistration& user);

protected:
    void showEvent(QShowEvent* event) override;

private:
    tAccounts& accounts_;
    tFrontend& frontend_;
    tRegistration user_;
};

}  // namespace kestrava
