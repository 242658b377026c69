#include "ui/MainForm.h"

#include "app/SystemTraits.h"
#include "ui/MainWindowPlace.h"
#include "ui/ThemePictures.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

constexpr int kMinWidth = 181;
constexpr int kMaxWidth = 650;
constexpr int kMinHeight = 401;
constexpr int kCaptionLength = 25;

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ButtonUnlock(new QToolButton), listPage_(new QWidget)
{
    setObjectName(QStringLiteral("MainForm"));
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumWidth(kMaxWidth);
    setWindowIcon(ThemeIcon(u"zMainMenu_Show_Hide"));

    const int inset = MainPanelInset(kSystemTraits) / 2;
    auto* listLayout = new QVBoxLayout(listPage_);
    listLayout->setContentsMargins(inset, 0, inset, inset);

    auto* lockedPage = new QWidget;
    ButtonUnlock->setObjectName(QStringLiteral("ButtonUnlock"));
    ButtonUnlock->setIcon(ThemeIcon(u"zUnlock"));
    ButtonUnlock->setIconSize(QSize(48, 48));
    ButtonUnlock->setAutoRaise(true);
    ButtonUnlock->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ButtonUnlock->setText(QStringLiteral("Программа заблокирована"));
    auto* lockedLayout = new QVBoxLayout(lockedPage);
    lockedLayout->addStretch();
    lockedLayout->addWidget(ButtonUnlock, 0, Qt::AlignHCenter);
    lockedLayout->addStretch();
    connect(ButtonUnlock, &QToolButton::clicked, this, [this] { emit unlockRequested(QCursor::pos()); });

    pages_ = new QStackedLayout(this);
    pages_->addWidget(listPage_);
    pages_->addWidget(lockedPage);
}

void TMainForm::SetCaption(const QString& trayCaptionPrefix)
{
    QString caption = trayCaptionPrefix.left(kCaptionLength);
    if (caption.startsWith(QStringLiteral("  "))) caption.remove(0, 1);
    setWindowTitle(caption);
}

void TMainForm::SetContactList(QWidget* view)
{
    if (list_) {
        listPage_->layout()->removeWidget(list_);
        list_->hide();
        list_->setParent(nullptr);
    }
    list_ = view;
    if (list_) listPage_->layout()->addWidget(list_);
}

void TMainForm::SetLocked(bool locked)
{
    pages_->setCurrentIndex(locked ? 1 : 0);
}

bool TMainForm::Locked() const
{
    return pages_->currentIndex() == 1;
}

bool TMainForm::KeepOnWorkArea()
{
    const QScreen* screen = this->screen();
    if (!screen) return false;
    const QRect frame = frameGeometry();
    const QRect place = MainWindowPlace(frame, screen->availableGeometry());
    if (place == frame) return false;
    move(place.topLeft());
    resize(place.size());
    return true;
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit activated();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The program is not ended by a window: it decides whether to hide the
    // window or leave.
    event->ignore();
    emit closeRequested();
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit hideRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kestrava
