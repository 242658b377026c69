/*
 * Builds the unlock dialog and checks the typed password against the prepared user. Prepare sets
 * the texts and the user before each showing, ShowAt places and activates the window, and Return
 * either emits unlocked() and closes it or shows the warning above it. Losing the activation
 * closes the window unless it must stay, and every hide takes the warning with it.
 */
#include "session/UnlockForm.h"

#include "app/Language.h"
#include "app/PlainText.h"
#include "session/Accounts.h"
#include "session/CapsLock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// Distance kept from the screen's edges.
constexpr int kMargin = 7;

}  // namespace

tUnlockTexts tUnlockTexts::Read(const QString& languageFilePath)
{
    // Each text is read from its own section, so a missing section leaves only its own texts
    // empty.
    const tLanguageTexts main = ReadLanguageSection(languageFilePath, "MainForm");
    const tLanguageTexts warning = ReadLanguageSection(languageFilePath, "Warning");
    return {.password = main.Text("MainForm", "Password"),
            .wrongPassword = warning.Text("Warning", "WrongPassword"),
            .capsLock = warning.Text("Warning", "WarningCapsLock")};
}

TUnlockForm::TUnlockForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      ImagePadlock(new QLabel(this)),
      LabelPassword(new tPlainLabel(this)),
      EditPassword(new QLineEdit(this)),
      WarningBox(new tPlainLabel(this, Qt::ToolTip)),
      capsLockOn(CapsLockOn)
{
    ImagePadlock->setFixedSize(48, 48);
    EditPassword->setEchoMode(QLineEdit::Password);
    WarningBox->setFrameStyle(QFrame::Box);
    WarningBox->setMargin(6);
    auto* fields = new QVBoxLayout;
    fields->addWidget(LabelPassword);
    fields->addWidget(EditPassword);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ImagePadlock);
    layout->addLayout(fields);
    connect(EditPassword, &QLineEdit::returnPressed, this, &TUnlockForm::EditPasswordReturnPressed);
    // Only typing by the user fires textEdited, so the warning goes at the first key but not when
    // Prepare clears the box.
    connect(EditPassword, &QLineEdit::textEdited, WarningBox, &QWidget::hide);
}

void TUnlockForm::Prepare(const tUnlockTexts& texts, const QString& trayCaptionPrefix, const tRegistration& user)
{
    texts_ = texts;
    user_ = user;
    // The colon is added here, so the language file's text has none.
    LabelPassword->setText(texts.password + u':');
    setWindowTitle(u' ' + trayCaptionPrefix);
    EditPassword->clear();
    WarningBox->hide();
}

void TUnlockForm::SetPadlock(const QPixmap& picture)
{
    ImagePadlock->setPixmap(picture);
}

void TUnlockForm::ShowAt(const QPoint& mouse, bool staysUntilUsed)
{
    staysUntilUsed_ = staysUntilUsed;
    adjustSize();
    // Shown first: the frame's size is known only then.
    show();
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect whole = screen->geometry();
    const QSize size = frameGeometry().size();
    int left = mouse.x();
    // Only the right edge is kept on the screen: with the screen's right at 1919, a width of 300
    // and the mouse at 1800, the window would end at 2100, so left becomes 1920 - 300 - 7 = 1613.
    if (left + size.width() > whole.right()) left = whole.right() + 1 - size.width() - kMargin;
    // The top is always derived from the work area's bottom, so the window sits kMargin above the
    // taskbar whatever the mouse's height.
    move(left, screen->availableGeometry().bottom() + 1 - size.height() - kMargin);
    raise();
    activateWindow();
    EditPassword->setFocus();
}

void TUnlockForm::EditPasswordReturnPressed()
{
    if (PasswordMatches(user_, EditPassword->text())) {
        WarningBox->hide();
        emit unlocked();
        close();
        return;
    }
    // An empty capsLockOn counts as Caps Lock off; line breaks become single newlines for the
    // label.
    WarningBox->setText(UnlockWarning(texts_.wrongPassword, texts_.capsLock, capsLockOn && capsLockOn())
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    WarningBox->adjustSize();
    // Placed from the frame's top-left, 16 to the right and 61 up, so the warning stands above the
    // window.
    WarningBox->move(frameGeometry().topLeft() + QPoint(16, -61));
    WarningBox->show();
    // Selected, so the next attempt replaces the wrong password instead of adding to it.
    EditPassword->selectAll();
}

void TUnlockForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The window is a question for this moment only: elsewhere, it goes,
    // unless it is the only way back in.
    if (event->type() == QEvent::ActivationChange && !staysUntilUsed_ && isVisible() && !isActiveWindow()) close();
}

void TUnlockForm::hideEvent(QHideEvent* event)
{
    // The warning is a window of its own and would stay on screen after the dialog hides.
    WarningBox->hide();
    QDialog::hideEvent(event);
}

}  // namespace kestrava
