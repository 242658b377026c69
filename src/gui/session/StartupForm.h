#pragma once
#include "session/StartupDecision.h"
#include "session/UserLogin.h"

#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kestrava {

class tAccounts;
class tFolders;

// The start-up window: the workstation's users, the password, and the
// buttons that log in, register or edit a user. It decides, each time its
// activation routine runs, whether to wait, count down or log in at once;
// the login itself belongs to the program, which the signals reach.
class TStartupForm : public QWidget {
    Q_OBJECT

public:
    explicit TStartupForm(QWidget* parent = nullptr);

    // Creation: the theme's logo and icon, and the mode the administrator's
    // address on the command line chooses (empty: none).
    void FormCreate(const QByteArray& sysAdminAddress);
    // The activation routine: refills the user list (none without accounts),
    // preselects the last user, reads that user's start-up keys and answers
    // what to do. Shows the window and starts the count-down itself.
    tStartupAction FormActivate(const tAccounts* accounts, bool changeUser);

    const std::vector<tRegistration>& Users() const { return users_; }
    std::optional<tRegistration> SelectedUser() const;
    tLoginChoice Choice() const;
    // Registration mode: the administrator's address; empty otherwise.
    const QByteArray& SysAdminAddress() const { return sysAdminAddress_; }
    void ClearSysAdminAddress() { sysAdminAddress_.clear(); }

    // A wrong password: the caption flashes until the next login stops it.
    void SignalWrongPassword();
    void StopWrongPasswordSignal();

    QLabel* ImageLogo;
    QListWidget* UserList;
    QLineEdit* EditPassword;
    QCheckBox* CheckBoxNoAsk;
    QPushButton* ButtonEnter;
    QPushButton* ButtonEdit;  // "Закрыть", or "Править" in registration mode
    QPushButton* ButtonNewUser;
    QProgressBar* ProgressStart;
    QLabel* LabelVersion;
    QTimer TimerStart;    // one second per step of the count-down
    QTimer TimerCaption;  // the wrong-password signal

    static QString Caption() { return QStringLiteral(" Kestrava"); }

signals:
    void loginRequested();
    void editRequested();
    void newUserRequested();
    // Closed by the user: the program ends at once.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UserListSelect(int row);
    void TimerStartTimer();
    void TimerCaptionTimer();

    QByteArray sysAdminAddress_;
    std::vector<tRegistration> users_;
    bool noAskChanged_ = false;
    bool roundedOther_ = true;
};

}  // namespace kestrava
