/*
 * Registers a new user or edits a chosen one through tAccounts. Prepare resets the fields from a
 * tOpening before each showing. showEvent then fills the group box and starts a worker thread that
 * asks the administrator's address for its groups, and the answer is merged in when the thread
 * finishes. ButtonActionClick hands the typed input to Register or Edit. It accepts with the
 * stored user, or shows the result's message and rejects when a write was attempted.
 */
#include "session/NewUserForm.h"

#include "app/Frontend.h"
#include "base/Cp1251.h"
#include "session/AccountName.h"
#include "session/GroupListQuery.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace kestrava {

TNewUserForm::TNewUserForm(tAccounts& accounts, tFrontend& frontend, QWidget* parent)
    : QDialog(parent),
      Frame(new QGroupBox(QStringLiteral(" Регистрационные данные пользователя "), this)),
      CheckBoxImport(new QCheckBox(this)),
      EditPassword(new QLineEdit(Frame)),
      EditConfirmation(new QLineEdit(Frame)),
      ComboGroup(new QComboBox(Frame)),
      RadioMale(new QRadioButton(QStringLiteral("Муж"), Frame)),
      RadioFemale(new QRadioButton(QStringLiteral("Жен"), Frame)),
      EditUserName(new QLineEdit(Frame)),
      ButtonAction(new QPushButton(this)),
      ButtonCancel(new QPushButton(QStringLiteral("Отмена"), this)),
      accounts_(accounts),
      frontend_(frontend)
{
    CheckBoxImport->setEnabled(false);
    EditPassword->setEchoMode(QLineEdit::Password);
    EditConfirmation->setEchoMode(QLineEdit::Password);
    // An editable list lets a group outside the list be typed; NoInsert keeps typed text out of
    // the items, so each showing's refill holds only the default and fetched groups.
    ComboGroup->setEditable(true);
    ComboGroup->setInsertPolicy(QComboBox::NoInsert);
    auto* sexes = new QButtonGroup(this);
    sexes->addButton(RadioMale);
    sexes->addButton(RadioFemale);

    auto* sex = new QHBoxLayout;
    sex->addWidget(RadioMale);
    sex->addWidget(RadioFemale);
    sex->addStretch();
    auto* fields = new QFormLayout(Frame);
    fields->addRow(QStringLiteral("Пароль:"), EditPassword);
    fields->addRow(QStringLiteral("Подтверждение пароля:"), EditConfirmation);
    fields->addRow(QStringLiteral("Группа:"), ComboGroup);
    fields->addRow(sex);
    fields->addRow(QStringLiteral("Имя пользователя:"), EditUserName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonAction);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBoxImport);
    layout->addWidget(Frame);
    layout->addLayout(buttons);

    ButtonAction->setDefault(true);
    connect(ButtonAction, &QPushButton::clicked, this, &TNewUserForm::ButtonActionClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TNewUserForm::~TNewUserForm()
{
    // The query ends within its time-outs; its answer is no longer wanted.
    if (query_) {
        // Disconnecting first keeps the finished handler from running on a form being destroyed;
        // wait blocks until the query returns, and the wait cursor is popped here because
        // GroupsArrived will not run.
        query_->disconnect(this);
        query_->wait();
        delete query_;
        QApplication::restoreOverrideCursor();
    }
}

void TNewUserForm::Prepare(const tOpening& opening)
{
    opening_ = opening;
    stored_.reset();
    const bool registration = opening.mode == tUserFormMode::Registration;
    setWindowTitle(registration ? QStringLiteral(" Новый пользователь") : QStringLiteral(" Править"));
    CheckBoxImport->setText(registration ? QStringLiteral("Импортировать регистрационные данные")
                                         : QStringLiteral("Удалить регистрационные данные"));
    ButtonAction->setText(registration ? QStringLiteral("Зарегистрировать") : QStringLiteral("Править"));
    EditPassword->clear();
    EditConfirmation->clear();
    EditUserName->clear();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // both are cleared, leaving neither sex chosen.
    RadioMale->group()->setExclusive(false);
    RadioMale->setChecked(false);
    RadioFemale->setChecked(false);
    RadioMale->group()->setExclusive(true);
    if (!registration && opening.user) {
        EditUserName->setText(FromCp1251(opening.user->nickName));
        (opening.user->isMale ? RadioMale : RadioFemale)->setChecked(true);
    }
}

void TNewUserForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const bool registration = opening_.mode == tUserFormMode::Registration;
    // A new user starts out with the name the account is known by.
    if (registration) EditUserName->setText(AccountFullName());
    ComboGroup->clear();
    ComboGroup->addItem(opening_.defaultGroup);
    // Editing shows the user's own group in the edit field; the default stays the first list entry
    // in both modes.
    ComboGroup->setEditText(!registration && opening_.user ? FromCp1251(opening_.user->groupName)
                                                           : opening_.defaultGroup);
    AskForGroups();
    EditPassword->setFocus();
}

void TNewUserForm::AskForGroups()
{
    // No address means no query, and a query still running from an earlier showing is not started
    // twice.
    if (opening_.sysAdminAddress.isEmpty() || query_) return;
    // The list lives in a shared_ptr held by both lambdas: the worker fills it and the finished
    // handler reads it after the thread ended, so the worker never touches the form.
    auto groups = std::make_shared<QList<QByteArray>>();
    query_ = QThread::create(
        [groups, address = opening_.sysAdminAddress, port = opening_.port] { *groups = AskGroupList(address, port); });
    // query_ is nulled before GroupsArrived, so AskingForGroups reports false and the destructor
    // never waits on a deleted thread.
    connect(query_, &QThread::finished, this, [this, groups] {
        delete std::exchange(query_, nullptr);
        GroupsArrived(*groups);
    });
    // Cancel stays disabled and the wait cursor shown until GroupsArrived or the destructor
    // restores them.
    ButtonCancel->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    query_->start();
}

void TNewUserForm::GroupsArrived(const QList<QByteArray>& groups)
{
    // The text is saved and restored so that adding the fetched items leaves what the user typed
    // meanwhile in the edit field.
    const QString typed = ComboGroup->currentText();
    for (const QByteArray& group : groups) ComboGroup->addItem(FromCp1251(group));
    ComboGroup->setEditText(typed);
    ButtonCancel->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TNewUserForm::ButtonActionClick()
{
    tUserInput input{.nickName = EditUserName->text(),
                     .password = EditPassword->text(),
                     .confirmation = EditConfirmation->text(),
                     .groupName = ComboGroup->currentText()};
    // isMale is only assigned when one of the buttons is checked; otherwise it keeps its initial
    // value.
    if (RadioMale->isChecked() || RadioFemale->isChecked()) input.isMale = RadioMale->isChecked();
    const tAccountResult result = opening_.mode == tUserFormMode::Registration
                                      ? accounts_.Register(input, true)
                                      : accounts_.Edit(*opening_.user, input, opening_.noAskPassword);
    if (result.ok) {
        // Stored() hands this registration to the caller after exec returns.
        stored_ = result.user;
        accept();
        return;
    }
    // Only the password boxes are emptied, and only when the result asks for it; the other fields
    // stay as typed.
    if (result.clear == tClearBoxes::Passwords) {
        EditPassword->clear();
        EditConfirmation->clear();
    }
    frontend_.MessageDialog(result.message, result.kind, mbOK);
    // A write that failed ends the window; a refused input can be mended.
    if (result.writeAttempted) reject();
}

}  // namespace kestrava
