/*
 * Collects the current password, the new one twice, and the no-ask flag, then passes them to
 * tAccounts::ChangePassword together with the user given by SetUser. The result decides the rest.
 * Boxes it names are cleared. On success the returned user is stored and passwordChanged is
 * emitted. Any message is shown, and the dialog closes accepted only on success. After a failure
 * it stays open for another try.
 */
#include "session/ChangePasswordForm.h"

#include "app/Frontend.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrava {

TChangePasswordForm::TChangePasswordForm(tAccounts& accounts, tFrontend& frontend, QWidget* parent)
    : QDialog(parent),
      EditCurrent(new QLineEdit(this)),
      EditNew(new QLineEdit(this)),
      EditConfirmation(new QLineEdit(this)),
      CheckBoxNoAsk(new QCheckBox(QStringLiteral("Не спрашивать пароль на старте"), this)),
      ButtonSave(new QPushButton(QStringLiteral("Сохранить"), this)),
      ButtonCancel(new QPushButton(QStringLiteral("Отмена"), this)),
      accounts_(accounts),
      frontend_(frontend)
{
    setWindowTitle(QStringLiteral(" Смена пароля"));
    for (QLineEdit* edit : {EditCurrent, EditNew, EditConfirmation}) edit->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Действующий пароль:"), EditCurrent);
    fields->addRow(QStringLiteral("Новый пароль:"), EditNew);
    fields->addRow(QStringLiteral("Подтверждение нового пароля:"), EditConfirmation);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(CheckBoxNoAsk);
    layout->addLayout(buttons);

    // Makes Enter in any password box trigger the save.
    ButtonSave->setDefault(true);
    connect(ButtonSave, &QPushButton::clicked, this, &TChangePasswordForm::ButtonSaveClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TChangePasswordForm::SetUser(const tRegistration& loggedIn)
{
    user_ = loggedIn;
    // SetUser must come before the dialog is shown, or the check box and the compared password
    // start from an empty registration.
    CheckBoxNoAsk->setChecked(loggedIn.noAskPassword);
}

void TChangePasswordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag box keeps its state between showings; the passwords do not.
    for (QLineEdit* edit : {EditCurrent, EditNew, EditConfirmation}) edit->clear();
    EditCurrent->setFocus();
}

void TChangePasswordForm::ButtonSaveClick()
{
    const tAccountResult result = accounts_.ChangePassword(user_, EditCurrent->text(), EditNew->text(),
                                                           EditConfirmation->text(), CheckBoxNoAsk->isChecked());
    // CurrentPassword clears only the first box, Passwords clears the new and confirmation boxes,
    // and any other value leaves all three as typed.
    if (result.clear == tClearBoxes::CurrentPassword) EditCurrent->clear();
    if (result.clear == tClearBoxes::Passwords) {
        EditNew->clear();
        EditConfirmation->clear();
    }
    if (result.ok) {
        // Stored before the signal, so User() and the emitted user agree, and a later change in
        // the same dialog compares against the new password.
        user_ = result.user;
        emit passwordChanged(user_);
    }
    // The message comes before accept, so on success it appears while the dialog is still open.
    if (!result.message.isEmpty()) frontend_.MessageDialog(result.message, result.kind, mbOK);
    if (result.ok) accept();
}

}  // namespace kestrava
