// The start-up window's decisions and signals, and the bare main window,
// driven offscreen over a temporary data folder.
#include "app/Folders.h"
#include "base/SystemRandom.h"
#include "session/Accounts.h"
#include "session/StartupForm.h"
#include "support/Wait.h"
#include "ui/MainForm.h"
#include "ui/ThemeLibrary.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace kestrava {
namespace {

using test::WaitFor;

// Each test loads the theme library, opens accounts over a temporary data folder, and registers
// two users: one asked for the password and one not. It then prepares the startup form once,
// outside registration mode. accounts sits in an optional because it only exists once Open has
// succeeded, and is filled by moving Open's result in.
class StartupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme = tThemeLibrary::Load(ThemeLibraryFile(QStringLiteral(KESTRAVA_THEMES_DIR)));
        ASSERT_TRUE(theme);
        auto opened = tAccounts::Open(folders, random);
        ASSERT_TRUE(opened);
        accounts.emplace(std::move(*opened));
        asked = Register(QStringLiteral("Анна"), false);
        trusted = Register(QStringLiteral("Борис"), true);
        form.FormCreate({});
    }

    // Both users get the same password and group. The result is only expected to be ok, so a
    // failed registration still returns its user and the test goes on.
    tRegistration Register(const QString& name, bool noAsk)
    {
        const QString password = QStringLiteral("секрет");
        const tAccountResult result = accounts->Register({.nickName = name,
                                                          .password = password,
                                                          .confirmation = password,
                                                          .groupName = QStringLiteral("Склад"),
                                                          .isMale = true},
                                                         noAsk);
        EXPECT_TRUE(result.ok);
        return result.user;
    }

    // Replaces the user's whole settings file with a single startup delay. In the table below,
    // zero leads to Login and three to CountDown for the user who is not asked.
    void SetDelay(const tRegistration& user, int delay)
    {
        QFile file(folders.UserFile(user.uid, tUserFileKind::Settings));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Startup]\r\nDelay=" + QByteArray::number(delay) + "\r\n");
    }

    QTemporaryDir dir;
    tFolders folders{QStringLiteral("/program"), dir.filePath(QStringLiteral("data"))};
    tSystemRandom random;
    std::unique_ptr<tThemeLibrary> theme;
    std::optional<tAccounts> accounts;
    tRegistration asked, trusted;
    TStartupForm form;
};

// Each case sets the last-user marker, that user's delay and the mode, then activates again. Only
// the user who is not asked, with no delay, outside registration mode and not changing user, logs
// in at once. The same user with a delay counts down, and every other case waits.
TEST_F(StartupWindow, ActivationShowsCountsDownOrLogsIn)
{
    using enum tStartupAction;
    const struct {
        const char* name;
        bool trustedLast;
        int delay;
        QByteArray sysAdmin;
        bool changeUser;
        tStartupAction action;
    } cases[] = {
        {"asked for the password", false, 0, {}, false, Wait}, {"not asked, no delay", true, 0, {}, false, Login},
        {"not asked, a delay", true, 3, {}, false, CountDown}, {"registration mode", true, 0, "127.0.0.2", false, Wait},
        {"a change of user", true, 0, {}, true, Wait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tRegistration& last = c.trustedLast ? trusted : asked;
        ASSERT_TRUE(accounts->WriteLastUserMarker(last.uid));
        SetDelay(last, c.delay);
        // Hidden first, so the visibility checked below comes from this activation alone.
        form.hide();
        // Preparing the form again with the case's address switches registration mode on or off
        // before activating.
        form.FormCreate(c.sysAdmin);
        EXPECT_EQ(form.FormActivate(&*accounts, c.changeUser), c.action);
        // Only Login leaves the window hidden. Waiting and counting down both show it.
        EXPECT_EQ(form.isVisible(), c.action != Login);
        EXPECT_EQ(form.TimerStart.isActive(), c.action == CountDown);
        if (c.action == CountDown) {
            // The progress bar's maximum is the delay itself, so a delay of 3 gives a bar of 3
            // steps.
            EXPECT_EQ(form.ProgressStart->maximum(), c.delay);
        }
        ASSERT_TRUE(form.SelectedUser());
        EXPECT_EQ(form.SelectedUser()->uid, last.uid);
        EXPECT_EQ(form.CheckBoxNoAsk->isChecked(), last.noAskPassword);
        EXPECT_EQ(form.UserList->count(), 2);
        EXPECT_EQ(form.ButtonEdit->text(),
                  c.sysAdmin.isEmpty() ? QStringLiteral("Закрыть") : QStringLiteral("Править"));
        // isVisibleTo is relative to the form, so the button's own visibility is checked even
        // while the form is hidden.
        EXPECT_EQ(form.ButtonNewUser->isVisibleTo(&form), !c.sysAdmin.isEmpty());
    }
}

TEST_F(StartupWindow, WithoutAccountsOrAMarkerNothingIsSelectedOrWritten)
{
    // No accounts at all (no data folder): an empty list, and the window waits.
    EXPECT_EQ(form.FormActivate(nullptr, false), tStartupAction::Wait);
    EXPECT_EQ(form.UserList->count(), 0);
    EXPECT_FALSE(form.SelectedUser());
    EXPECT_EQ(form.Choice().selected, -1);

    // Users but no marker: nobody is preselected, and no settings file is
    // made for the empty selection.
    for (const QString& marker : QDir(folders.DataFolder()).entryList({QStringLiteral("*.kvr")}))
        QFile::remove(folders.DataFolder() + u'/' + marker);
    EXPECT_EQ(form.FormActivate(&*accounts, false), tStartupAction::Wait);
    EXPECT_FALSE(form.SelectedUser());
    // Nothing is made for uid 0, the uid of the empty selection, nor for the two real users.
    EXPECT_FALSE(QFileInfo::exists(folders.UserFolder(0)));
    for (const tRegistration& user : {asked, trusted})
        EXPECT_FALSE(QFileInfo::exists(folders.UserFile(user.uid, tUserFileKind::Settings)));
}

TEST_F(StartupWindow, TheBoxCountsAsChangedAfterAnOddNumberOfClicks)
{
    ASSERT_TRUE(accounts->WriteLastUserMarker(asked.uid));
    form.FormActivate(&*accounts, false);
    form.EditPassword->setText(QStringLiteral("секрет"));
    // The asked user starts unticked, so after an odd number of clicks the box is both ticked and
    // changed. For example, after 3 clicks both are true, and after 2 both are false.
    for (int clicks = 1; clicks <= 3; ++clicks) {
        // The click lands near the box's left edge, at half its height.
        QTest::mouseClick(form.CheckBoxNoAsk, Qt::LeftButton, {}, QPoint(4, form.CheckBoxNoAsk->height() / 2));
        EXPECT_EQ(form.Choice().noAskChanged, clicks % 2 == 1) << clicks;
        EXPECT_EQ(form.Choice().noAskTicked, clicks % 2 == 1) << clicks;
    }
    EXPECT_EQ(form.Choice().typedPassword, QStringLiteral("секрет"));
    // Choosing another user takes that user's flag, which is no change.
    form.UserList->setCurrentRow(form.UserList->currentRow() == 0 ? 1 : 0);
    EXPECT_TRUE(form.CheckBoxNoAsk->isChecked());
    EXPECT_FALSE(form.Choice().noAskChanged);
}

TEST_F(StartupWindow, WrongPasswordFlashesTheCaptionUntilStopped)
{
    ASSERT_TRUE(accounts->WriteLastUserMarker(asked.uid));
    form.FormActivate(&*accounts, false);
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Kestrava"));
    form.EditPassword->setText(QStringLiteral("не тот"));
    // The wrong password is cleared from the field and the caption becomes the warning.
    form.SignalWrongPassword();
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Неверный пароль!"));
    // The caption blinks, going empty and then showing the warning again, each within three
    // seconds.
    EXPECT_TRUE(WaitFor([&] { return form.windowTitle().isEmpty(); }, 3000));
    EXPECT_TRUE(WaitFor([&] { return !form.windowTitle().isEmpty(); }, 3000));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Неверный пароль!"));
    // Stopping halts the caption timer and puts back the normal caption, whatever phase the blink
    // was in.
    form.StopWrongPasswordSignal();
    EXPECT_FALSE(form.TimerCaption.isActive());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Kestrava"));
}

TEST_F(StartupWindow, SignalsReachTheProgram)
{
    ASSERT_TRUE(accounts->WriteLastUserMarker(trusted.uid));
    SetDelay(trusted, 1);
    QSignalSpy login(&form, &TStartupForm::loginRequested);
    QSignalSpy closed(&form, &TStartupForm::closed);
    // The user who is not asked, with a one-step delay, leads to a count-down rather than an
    // immediate login.
    ASSERT_EQ(form.FormActivate(&*accounts, false), tStartupAction::CountDown);
    // The count-down logs in when the bar is full.
    ASSERT_TRUE(WaitFor([&] { return login.count() == 1; }, 5000));
    EXPECT_FALSE(form.TimerStart.isActive());
    // When the count-down ends, the timer has stopped and the bar stands at its maximum of 1.
    EXPECT_EQ(form.ProgressStart->value(), 1);

    QTest::keyClick(form.EditPassword, Qt::Key_Return);
    form.ButtonEnter->click();
    // Return in the password field and the Enter button each ask for a login once more, giving
    // three in all.
    EXPECT_EQ(login.count(), 3);

    // While a change of user departs, the window cannot be closed.
    form.ButtonEnter->setEnabled(false);
    // With Enter disabled, close() is refused and no closed signal is sent.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(closed.count(), 0);
    form.ButtonEnter->setEnabled(true);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    // "Закрыть" ends the program; "Править" asks for the editing instead.
    form.ButtonEdit->click();
    EXPECT_EQ(closed.count(), 2);
    QSignalSpy edit(&form, &TStartupForm::editRequested);
    // After preparing the form in registration mode, the same button asks for editing and reports
    // no close.
    form.FormCreate("127.0.0.2");
    form.ButtonEdit->click();
    EXPECT_EQ(edit.count(), 1);
    EXPECT_EQ(closed.count(), 2);
}

// The theme is loaded before the main form is made. Members are destroyed in reverse order, so the
// form goes before the theme.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme = tThemeLibrary::Load(ThemeLibraryFile(QStringLiteral(KESTRAVA_THEMES_DIR)));
        ASSERT_TRUE(theme);
        form = std::make_unique<TMainForm>();
    }
    std::unique_ptr<tThemeLibrary> theme;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainWindow, APlaceOffTheWorkAreaComesBackToTheFirstStartsPlace)
{
    form->show();
    form->move(40, 30);
    form->resize(200, 420);
    // A place within the work area is left alone and reported as unchanged.
    EXPECT_FALSE(form->KeepOnWorkArea());
    EXPECT_EQ(form->pos(), QPoint(40, 30));
    form->move(-3000, 5000);
    // A place far off the work area is replaced by the first start's place and size, whatever the
    // size was before. This is reported as a change.
    EXPECT_TRUE(form->KeepOnWorkArea());
    EXPECT_EQ(form->pos(), QPoint(403, 115));
    EXPECT_EQ(form->size(), QSize(187, 403));
}

TEST_F(MainWindow, ClosingAndEscOnlyReport)
{
    QSignalSpy close(form.get(), &TMainForm::closeRequested);
    QSignalSpy hide(form.get(), &TMainForm::hideRequested);
    form->show();
    // close() is refused and the window stays up. Closing and Escape each only emit their request
    // once, for whoever drives the window to decide.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(close.count(), 1);
    EXPECT_EQ(hide.count(), 1);
}

TEST_F(MainWindow, CaptionAndLockedPage)
{
    const struct {
        QString prefix, caption;
    } captions[] = {
        {QStringLiteral(" Kestrava"), QStringLiteral(" Kestrava")},
        {QStringLiteral("  Kestrava"), QStringLiteral(" Kestrava")},
        {QStringLiteral("  Очень длинное название программы"), QStringLiteral(" Очень длинное название ")},
    };
    for (const auto& c : captions) {
        form->SetCaption(c.prefix);
        EXPECT_EQ(form->windowTitle(), c.caption) << c.prefix.toStdString();
    }
    // The logged-in user is named in full, after the cut program name.
    form->SetCaption(QStringLiteral("  Очень длинное название программы"),
                     QStringLiteral("Александра Константиновна Преображенская"));
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral(" Очень длинное название  — Александра Константиновна Преображенская"));

    QWidget list;
    // The contact list is embedded in the form, so showing the form shows the list.
    form->SetContactList(&list);
    form->show();
    EXPECT_TRUE(list.isVisible());
    // Locking hides the list and shows an unlock button with an icon. The button only reports
    // unlockRequested, and unlocking is left to the caller.
    form->SetLocked(true);
    EXPECT_TRUE(form->Locked());
    EXPECT_FALSE(list.isVisible());
    ASSERT_TRUE(form->ButtonUnlock->isVisible());
    EXPECT_FALSE(form->ButtonUnlock->icon().isNull());
    QSignalSpy unlock(form.get(), &TMainForm::unlockRequested);
    form->ButtonUnlock->click();
    EXPECT_EQ(unlock.count(), 1);
    form->SetLocked(false);
    EXPECT_TRUE(list.isVisible());
    // Passing nullptr detaches the list, leaving it without a parent.
    form->SetContactList(nullptr);
    EXPECT_EQ(list.parent(), nullptr);
}

}  // namespace
}  // namespace kestrava
