/*
 * Runs the window where a user is chosen before login. FormCreate shapes it for whether an
 * administrator's address is present. FormActivate refills the user list from the accounts,
 * preselects the last user, and asks DecideStartup whether to log in at once, show the form, or
 * count down. Logging in is requested by the Enter button, Return in the password field, or the
 * end of the countdown, and the program reads the result through Choice and SelectedUser. A wrong
 * password blinks the caption until StopWrongPasswordSignal, and the form refuses to close while
 * ButtonEnter is disabled.
 */
#include "session/StartupForm.h"

#include "app/PlainText.h"
#include "app/Settings.h"
#include "app/SettingsFile.h"
#include "base/Cp1251.h"
#include "session/Accounts.h"
#include "session/UserList.h"
#include "ui/RoundedRegion.h"
#include "ui/ThemePictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// The wrong-password caption alternates between these: text for 997 ms, then blank for 250 ms.
constexpr int kCaptionShownMs = 997;
constexpr int kCaptionBlankMs = 250;

// "версия" and the version without its last component.
QString VersionText()
{
    // For "1.2.3" this gives "версия 1.2". A version with one component is kept whole.
    QStringList parts = QStringLiteral(KESTRAVA_VERSION).split(u'.');
    if (parts.size() > 1) parts.removeLast();
    return QStringLiteral("версия ") + parts.join(u'.');
}

}  // namespace

// All widgets are children of the form. ButtonNewUser and ProgressStart start hidden until
// FormCreate decides which one shows.
TStartupForm::TStartupForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      ImageLogo(new QLabel(this)),
      UserList(new QListWidget(this)),
      EditPassword(new QLineEdit(this)),
      CheckBoxNoAsk(new QCheckBox(QStringLiteral("Не спрашивать пароль"), this)),
      ButtonEnter(new QPushButton(QStringLiteral("Войти"), this)),
      ButtonEdit(new QPushButton(QStringLiteral("Закрыть"), this)),
      ButtonNewUser(new QPushButton(QStringLiteral("Новый пользователь"), this)),
      ProgressStart(new QProgressBar(this)),
      LabelVersion(new tPlainLabel(VersionText(), this))
{
    setObjectName(QStringLiteral("StartupForm"));
    setWindowTitle(Caption());
    ImageLogo->setAlignment(Qt::AlignCenter);
    EditPassword->setEchoMode(QLineEdit::Password);
    UserList->setSelectionMode(QAbstractItemView::SingleSelection);
    ProgressStart->setTextVisible(false);
    ProgressStart->setMaximumHeight(8);
    ButtonNewUser->hide();
    ProgressStart->hide();
    LabelVersion->setAlignment(Qt::AlignRight);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonNewUser);
    buttons->addStretch();
    buttons->addWidget(ButtonEnter);
    buttons->addWidget(ButtonEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ImageLogo);
    layout->addWidget(new QLabel(QStringLiteral("Пользователь:"), this));
    layout->addWidget(UserList);
    layout->addWidget(new QLabel(QStringLiteral("Пароль:"), this));
    layout->addWidget(EditPassword);
    layout->addWidget(CheckBoxNoAsk);
    layout->addLayout(buttons);
    layout->addWidget(ProgressStart);
    layout->addWidget(LabelVersion);
    // Room for a few users; more scroll.
    UserList->setFixedHeight(UserList->fontMetrics().height() * 6 + 2 * UserList->frameWidth());

    // Each tick adds one to the progress bar, whose maximum is the delay. A delay of 5 therefore
    // requests login after five seconds.
    TimerStart.setInterval(1000);
    TimerCaption.setSingleShot(true);
    connect(ButtonEnter, &QPushButton::clicked, this, &TStartupForm::loginRequested);
    connect(EditPassword, &QLineEdit::returnPressed, this, &TStartupForm::loginRequested);
    connect(ButtonEdit, &QPushButton::clicked, this, [this] {
        // Without an administrator's address the button reads "Закрыть".
        if (sysAdminAddress_.isEmpty())
            emit closed();
        else
            emit editRequested();
    });
    connect(ButtonNewUser, &QPushButton::clicked, this, &TStartupForm::newUserRequested);
    connect(UserList, &QListWidget::currentRowChanged, this, &TStartupForm::UserListSelect);
    // Each click flips the mark: after an even number the box counts as untouched.
    connect(CheckBoxNoAsk, &QCheckBox::clicked, this, [this] { noAskChanged_ = !noAskChanged_; });
    connect(&TimerStart, &QTimer::timeout, this, &TStartupForm::TimerStartTimer);
    connect(&TimerCaption, &QTimer::timeout, this, &TStartupForm::TimerCaptionTimer);
}

void TStartupForm::FormCreate(const QByteArray& sysAdminAddress)
{
    ImageLogo->setPixmap(ThemePixmap(u"zStartupLogo"));
    setWindowIcon(ThemeIcon(u"zMainMenu_Show_Hide"));
    sysAdminAddress_ = sysAdminAddress;
    // With an address, the form offers editing and new users. Without one, it shows the countdown
    // bar instead.
    const bool registration = !sysAdminAddress_.isEmpty();
    ButtonEdit->setText(registration ? QStringLiteral("Править") : QStringLiteral("Закрыть"));
    ButtonNewUser->setVisible(registration);
    ProgressStart->setVisible(!registration);
}

// Returns DecideStartup's action. The form is shown for every action except Login.
tStartupAction TStartupForm::FormActivate(const tAccounts* accounts, bool changeUser)
{
    setWindowTitle(Caption());
    EditPassword->clear();
    TimerStart.stop();
    ProgressStart->setValue(0);

    {
        // Signals are blocked, so refilling and preselecting do not run UserListSelect, which
        // would reset the box and move the focus.
        const QSignalBlocker quiet(UserList);
        UserList->clear();
        users_ = accounts ? accounts->LoadUserList() : std::vector<tRegistration>();
        for (const tRegistration& user : users_) UserList->addItem(FromCp1251(user.nickName));
    }
    // When there are no accounts, or the last user is not found, the row stays at -1 and the box
    // is unticked.
    const int selected = accounts ? FindUser(users_, accounts->LastUserUid()) : -1;
    {
        const QSignalBlocker quiet(UserList);
        UserList->setCurrentRow(selected);
    }
    CheckBoxNoAsk->setChecked(selected >= 0 && users_[size_t(selected)].noAskPassword);
    noAskChanged_ = false;

    // Nothing is read, and so nothing written back, for nobody.
    tStartupKeys keys;
    if (selected >= 0)
        keys = ReadStartupKeys(accounts->Folders().UserFile(users_[size_t(selected)].uid, tUserFileKind::Settings));
    // Kept for resizeEvent, which shapes the window from it.
    roundedOther_ = keys.RoundedOther;

    const tStartupAction action = DecideStartup({.sysAdminSet = !sysAdminAddress_.isEmpty(),
                                                 .changeUser = changeUser,
                                                 .noAskTicked = CheckBoxNoAsk->isChecked(),
                                                 .delay = keys.Delay});
    if (action != tStartupAction::Login) {
        show();
        raise();
        activateWindow();
        EditPassword->setFocus();
    }
    // Only the countdown starts the timer, and its length is the user's Delay key.
    if (action == tStartupAction::CountDown) {
        ProgressStart->setMaximum(keys.Delay);
        TimerStart.start();
    }
    return action;
}

std::optional<tRegistration> TStartupForm::SelectedUser() const
{
    const int row = UserList->currentRow();
    // Without a valid selected row there is no user.
    if (row < 0 || size_t(row) >= users_.size()) return std::nullopt;
    return users_[size_t(row)];
}

tLoginChoice TStartupForm::Choice() const
{
    return {.selected = UserList->currentRow(),
            .typedPassword = EditPassword->text(),
            .noAskTicked = CheckBoxNoAsk->isChecked(),
            .noAskChanged = noAskChanged_};
}

void TStartupForm::UserListSelect(int row)
{
    // An out-of-range row leaves the box unticked.
    CheckBoxNoAsk->setChecked(row >= 0 && size_t(row) < users_.size() && users_[size_t(row)].noAskPassword);
    // The new user's own flag is not a change of the box.
    noAskChanged_ = false;
    EditPassword->setFocus();
}

void TStartupForm::SignalWrongPassword()
{
    // The title is blanked first, so the first TimerCaptionTimer call shows the warning text.
    EditPassword->clear();
    setWindowTitle(QString());
    TimerCaptionTimer();
}

void TStartupForm::StopWrongPasswordSignal()
{
    TimerCaption.stop();
    setWindowTitle(Caption());
}

void TStartupForm::TimerCaptionTimer()
{
    // The blink runs off the title's own state: an empty title means the text is due.
    const bool showText = windowTitle().isEmpty();
    setWindowTitle(showText ? QStringLiteral("Неверный пароль!") : QString());
    TimerCaption.start(showText ? kCaptionShownMs : kCaptionBlankMs);
}

void TStartupForm::TimerStartTimer()
{
    ProgressStart->setValue(ProgressStart->value() + 1);
    // Until the bar reaches its maximum, each tick only advances it.
    if (ProgressStart->value() < ProgressStart->maximum()) return;
    TimerStart.stop();
    emit loginRequested();
}

void TStartupForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape closes through closeEvent, so the change-of-user guard applies here too.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TStartupForm::closeEvent(QCloseEvent* event)
{
    // While a change of user departs, the window stays.
    if (!ButtonEnter->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void TStartupForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A fresh tSettings takes only RoundedOther from the user's file, and the region is applied
    // again on every resize.
    tSettings rounding;
    rounding.RoundedOther = roundedOther_;
    ApplyRoundedRegion(*this, tWindowShape::Other, rounding);
}

}  // namespace kestrava
