#pragma once
#include "session/Accounts.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QThread;

namespace kestrava {

class tFrontend;

// The registration window, in one of its two modes: a new user, or the
// editing of the user chosen in the start-up window. A view over
// tAccounts: the checks, the UID, the files are the engine's.
class TNewUserForm : public QDialog {
    Q_OBJECT

public:
    struct tOpening {
        tUserFormMode mode = tUserFormMode::Registration;
        // Editing: the chosen user, and the state of the start-up window's
        // "Не спрашивать пароль" box, which editing stores.
        std::optional<tRegistration> user;
        bool noAskPassword = false;
        // The administrator's workstation, asked for its groups; empty: not asked.
        QByteArray sysAdminAddress;
        uint16_t port = 9754;
        // The language file's default group, the first entry of the list.
        QString defaultGroup;
    };

    TNewUserForm(tAccounts& accounts, tFrontend& frontend, QWidget* parent = nullptr);
    ~TNewUserForm() override;

    // Sets the window up for one showing; the caller then shows it modally.
    void Prepare(const tOpening& opening);
    // The user stored by the last showing, if any.
    const std::optional<tRegistration>& Stored() const { return stored_; }
    // Whether the group list is still being asked for.
    bool AskingForGroups() const { return query_ != nullptr; }

    void ButtonActionClick();

    QGroupBox* Frame;
    QCheckBox* CheckBoxImport;  // never enabled
    QLineEdit* EditPassword;
    QLineEdit* EditConfirmation;
    QComboBox* ComboGroup;
    QRadioButton* RadioMale;
    QRadioButton* RadioFemale;
    QLineEdit* EditUserName;
    QPushButton* ButtonAction;
    QPushButton* ButtonCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AskForGroups();
    void GroupsArrived(const QList<QByteArray>& groups);

    tAccounts& accounts_;
    tFrontend& frontend_;
    tOpening opening_;
    std::optional<tRegistration> stored_;
    QThread* query_ = nullptr;
};

}  // namespace kestrava
