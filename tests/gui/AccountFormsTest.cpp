// The registration, change-password and unlock windows, driven offscreen
// over a temporary data folder.
#include "base/Cp1251.h"
#include "base/SystemRandom.h"
#include "session/AccountName.h"
#include "session/ChangePasswordForm.h"
#include "session/NewUserForm.h"
#include "session/UnlockForm.h"
#include "support/AdminStation.h"
#include "support/RecordingFrontend.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>

namespace kestrava {
namespace {

// Each test gets a fresh accounts store under a temporary data folder, with a fixed program path
// that these tests never create. Dialogs go to a recording frontend rather than the screen.
class AccountForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs when the temporary folder or the
        // store cannot be made.
        ASSERT_TRUE(dir.isValid());
        auto opened =
            tAccounts::Open(tFolders(QStringLiteral("/program"), dir.filePath(QStringLiteral("data"))), random);
        ASSERT_TRUE(opened);
        // accounts is optional so that it is filled only after Open succeeds.
        accounts.emplace(std::move(*opened));
    }

    QStringList Dialogs() const
    {
        // The recorded dialog texts, oldest first.
        QStringList texts;
        for (const auto& dialog : frontend.dialogs) texts << dialog.text;
        return texts;
    }

    // dir is declared first, so it is destroyed last, after the accounts store that writes into
    // it.
    QTemporaryDir dir;
    tSystemRandom random;
    std::optional<tAccounts> accounts;
    test::tRecordingFrontend frontend;
};

TEST_F(AccountForms, RegistrationAsksTheAdministratorsGroupsAndRegisters)
{
    // The admin station answers the form's group request with the reply given here. Its port goes
    // into Prepare below.
    test::tAdminStation admin("\xc1\xf3\xf5:\xd1\xea\xeb\xe0\xe4:\r\n");  // "Бух:Склад:"
    TNewUserForm form(*accounts, frontend);
    form.Prepare({.mode = tUserFormMode::Registration,
                  .sysAdminAddress = "127.0.0.2",
                  .port = admin.Port(),
                  .defaultGroup = QStringLiteral("Общая")});
    form.show();
    EXPECT_EQ(form.ButtonAction->text(), QStringLiteral("Зарегистрировать"));
    EXPECT_EQ(form.CheckBoxImport->text(), QStringLiteral("Импортировать регистрационные данные"));
    // In registration mode the import box is shown but disabled.
    EXPECT_FALSE(form.CheckBoxImport->isEnabled());
    EXPECT_EQ(form.Frame->title(), QStringLiteral(" Регистрационные данные пользователя "));
    EXPECT_EQ(form.EditUserName->text(), AccountFullName());
    // Cancel stays disabled while the group request is out and becomes enabled once the answer is
    // in.
    EXPECT_FALSE(form.ButtonCancel->isEnabled());
    ASSERT_TRUE(test::WaitFor([&] { return !form.AskingForGroups(); }));
    EXPECT_TRUE(form.ButtonCancel->isEnabled());
    // The default group comes first and stays selected, and the administrator's two groups follow
    // it.
    ASSERT_EQ(form.ComboGroup->count(), 3);
    EXPECT_EQ(form.ComboGroup->itemText(0), QStringLiteral("Общая"));
    EXPECT_EQ(form.ComboGroup->itemText(1), QStringLiteral("Бух"));
    EXPECT_EQ(form.ComboGroup->itemText(2), QStringLiteral("Склад"));
    EXPECT_EQ(form.ComboGroup->currentText(), QStringLiteral("Общая"));

    // A refusal keeps the window open and says why.
    form.EditUserName->setText(QStringLiteral("Мария"));
    form.EditPassword->setText(QStringLiteral("один"));
    form.EditConfirmation->setText(QStringLiteral("два"));
    // With mismatched passwords there is one dialog, both boxes are cleared, and the window stays
    // open.
    form.ButtonAction->click();
    EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Пароли не совпадают!")});
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
    EXPECT_TRUE(form.EditConfirmation->text().isEmpty());
    EXPECT_TRUE(form.isVisible());
    // Both boxes are now empty and so equal, so the next check fails for lack of a gender.
    form.ButtonAction->click();
    EXPECT_EQ(Dialogs().last(), QStringLiteral("Укажите пол пользователя!"));

    form.RadioFemale->setChecked(true);
    // Typing a name into the editable combo is enough; the group need not be picked from the list.
    form.ComboGroup->setEditText(QStringLiteral("Склад"));
    form.ButtonAction->click();
    // Success adds no dialog, so the count stays at the two warnings.
    EXPECT_EQ(frontend.dialogs.size(), 2u);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_TRUE(form.Stored());
    const tRegistration user = *form.Stored();
    EXPECT_EQ(FromCp1251(user.nickName), QStringLiteral("Мария"));
    EXPECT_EQ(FromCp1251(user.groupName), QStringLiteral("Склад"));
    EXPECT_FALSE(user.isMale);
    // Registering with empty passwords gives an empty password with noAskPassword set.
    EXPECT_TRUE(user.password.isEmpty());
    EXPECT_TRUE(user.noAskPassword);
    // The stored list holds only this user, who also becomes the last user.
    EXPECT_EQ(accounts->LoadUserList(), std::vector<tRegistration>{user});
    EXPECT_EQ(accounts->LastUserUid(), user.uid);
}

TEST_F(AccountForms, EditingStartsFromTheUserAndStoresTheStartupBox)
{
    const tRegistration user = accounts
                                   ->Register({.nickName = QStringLiteral("Пётр"),
                                               .password = QStringLiteral("старый"),
                                               .confirmation = QStringLiteral("старый"),
                                               .groupName = QStringLiteral("Склад"),
                                               .isMale = true},
                                              true)
                                   .user;
    TNewUserForm form(*accounts, frontend);
    // Editing starts from the user's fields but takes noAskPassword from Prepare, not from the
    // stored record.
    form.Prepare({.mode = tUserFormMode::Editing,
                  .user = user,
                  .noAskPassword = false,
                  .defaultGroup = QStringLiteral("Общая")});
    form.show();
    EXPECT_EQ(form.ButtonAction->text(), QStringLiteral("Править"));
    EXPECT_EQ(form.CheckBoxImport->text(), QStringLiteral("Удалить регистрационные данные"));
    EXPECT_EQ(form.EditUserName->text(), QStringLiteral("Пётр"));
    EXPECT_EQ(form.ComboGroup->currentText(), QStringLiteral("Склад"));
    EXPECT_TRUE(form.RadioMale->isChecked());
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
    // In editing mode no group request is made.
    EXPECT_FALSE(form.AskingForGroups());

    // Both password boxes left empty: the password becomes empty.
    form.ButtonAction->click();
    ASSERT_TRUE(form.Stored());
    // The expected record is the user with the password cleared and the flag taken from Prepare.
    tRegistration expected = user;
    expected.password.clear();
    expected.noAskPassword = false;
    EXPECT_EQ(*form.Stored(), expected);
    EXPECT_EQ(accounts->LoadUserList(), std::vector<tRegistration>{expected});

    // A file that cannot be written ends the window after the message.
    tAccounts damaged(accounts->Folders(), tMachineKey{}, random);
    TNewUserForm failing(damaged, frontend);
    failing.Prepare({.mode = tUserFormMode::Editing, .user = expected, .defaultGroup = QStringLiteral("Общая")});
    failing.show();
    failing.ButtonAction->click();
    ASSERT_FALSE(frontend.dialogs.empty());
    EXPECT_TRUE(frontend.dialogs.back().text.startsWith(QStringLiteral("Невозможно создать файлы пользователя ")));
    EXPECT_FALSE(failing.isVisible());
    EXPECT_EQ(failing.result(), QDialog::Rejected);
}

TEST_F(AccountForms, ChangeOfPasswordChecksTheCurrentOneAndKeepsTheUsersFlag)
{
    const tRegistration user = accounts
                                   ->Register({.nickName = QStringLiteral("Ольга"),
                                               .password = QStringLiteral("раз"),
                                               .confirmation = QStringLiteral("раз"),
                                               .groupName = QStringLiteral("Склад"),
                                               .isMale = false},
                                              true)
                                   .user;
    TChangePasswordForm form(*accounts, frontend);
    int changed = 0;
    // Counts passwordChanged signals; exactly one is expected, on the successful save.
    QObject::connect(&form, &TChangePasswordForm::passwordChanged, [&] { ++changed; });
    form.SetUser(user);
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Смена пароля"));
    // The box shows the user's flag, which was set at registration.
    EXPECT_TRUE(form.CheckBoxNoAsk->isChecked());
    // Text typed before the window is shown is cleared by showing it.
    form.EditCurrent->setText(QStringLiteral("left over"));
    form.show();
    EXPECT_TRUE(form.EditCurrent->text().isEmpty());

    form.EditCurrent->setText(QStringLiteral("два"));
    form.EditNew->setText(QStringLiteral("три"));
    form.EditConfirmation->setText(QStringLiteral("три"));
    // A wrong current password clears only the current box. The new password and its confirmation
    // are kept for the retry.
    form.ButtonSave->click();
    EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Действующий пароль неверен!")});
    EXPECT_TRUE(form.EditCurrent->text().isEmpty());
    EXPECT_EQ(form.EditNew->text(), QStringLiteral("три"));
    EXPECT_TRUE(form.isVisible());

    form.EditCurrent->setText(QStringLiteral("раз"));
    // Unticking the box changes the flag that is saved along with the new password.
    form.CheckBoxNoAsk->setChecked(false);
    form.ButtonSave->click();
    EXPECT_EQ(Dialogs().last(), QStringLiteral("Новый пароль сохранен"));
    EXPECT_EQ(frontend.dialogs.back().kind, tDialogKind::Information);
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(changed, 1);
    // The new password is stored as Cp1251 bytes, as registration stores it.
    EXPECT_EQ(form.User().password, ToCp1251(QStringLiteral("три")));
    EXPECT_FALSE(form.User().noAskPassword);
    // The store holds the changed record and nothing else.
    EXPECT_EQ(accounts->LoadUserList(), std::vector<tRegistration>{form.User()});
}

TEST_F(AccountForms, UnlockWarnsOfAWrongPasswordAndUnlocksWithTheRightOne)
{
    TUnlockForm form;
    bool capsLock = false;
    // The Caps Lock state is read through this hook, so the test switches it with a local flag.
    form.capsLockOn = [&] { return capsLock; };
    int unlocked = 0;
    QObject::connect(&form, &TUnlockForm::unlocked, [&] { ++unlocked; });
    const tRegistration user{.password = ToCp1251(QStringLiteral("ключ"))};
    // From the given texts, the label gains a colon, the title gains a leading blank and each
    // warning line ends in "!".
    form.Prepare({QStringLiteral("Пароль"), QStringLiteral("Неверный пароль"), QStringLiteral("Включён Caps Lock")},
                 QStringLiteral("Kestrava"), user);
    EXPECT_EQ(form.LabelPassword->text(), QStringLiteral("Пароль:"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Kestrava"));
    EXPECT_EQ(form.EditPassword->echoMode(), QLineEdit::Password);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Asked to show at the screen's right edge, the window is pulled back in. Its frame ends 7
    // pixels from the screen's right and 7 above the bottom of the available area. For example, a
    // 1024-wide screen and a 300-wide frame put the left edge at 717.
    form.ShowAt(QPoint(screen.right() - 5, 10));
    const QRect frame = form.frameGeometry();
    EXPECT_EQ(frame.left(), screen.width() - frame.width() - 7);
    EXPECT_EQ(frame.bottom() + 1, QGuiApplication::primaryScreen()->availableGeometry().bottom() + 1 - 7);

    // The same letters in upper case are refused, so the comparison is case-sensitive.
    form.EditPassword->setText(QStringLiteral("КЛЮЧ"));
    form.EditPasswordReturnPressed();
    EXPECT_TRUE(form.WarningBox->isVisible());
    EXPECT_EQ(form.WarningBox->text(), QStringLiteral("Неверный пароль!"));
    // The warning box sits above the window, at the frame's top-left plus (16, -61).
    EXPECT_EQ(form.WarningBox->pos(), form.frameGeometry().topLeft() + QPoint(16, -61));
    capsLock = true;
    form.EditPasswordReturnPressed();
    // With Caps Lock on, its warning is added as a second line.
    EXPECT_EQ(form.WarningBox->text(), QStringLiteral("Неверный пароль!\nВключён Caps Lock!"));
    EXPECT_EQ(unlocked, 0);

    form.EditPassword->setText(QStringLiteral("ключ"));
    // The right password emits unlocked once and hides both the form and the warning.
    form.EditPasswordReturnPressed();
    EXPECT_EQ(unlocked, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.WarningBox->isVisible());
}

}  // namespace
}  // namespace kestrava
