/*
 * Builds a fixed-size window whose read-only text box lies over a background picture, with a close
 * button that only hides it. ShowAnecdote replaces the text, reloads the theme icon and picture,
 * starts the flash timer and shows the window minimized. Each tick asks the system to alert the
 * user and swaps the timer between its two periods, and the first paint while not minimized stops
 * it. Escape also hides, and a resize reshapes the window only once settings have been given.
 */
#include "messaging/AnecdoteForm.h"

#include "ui/RoundedRegion.h"
#include "ui/ThemePictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kestrava {

TAnecdoteForm::TAnecdoteForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Panel(new QWidget(this)),
      bg_Image(new QLabel(Panel)),
      Memo(new QPlainTextEdit(Panel)),
      CloseHistory(new QPushButton(this))
{
    setObjectName(QStringLiteral("TAnecdoteForm"));
    setWindowTitle(QStringLiteral(" Анекдот корпоративный"));
    setFixedSize(305, 207);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setGeometry(7, 7, 291, 162);
    Panel->setAutoFillBackground(true);
    QPalette cream = Panel->palette();
    cream.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xf0));
    Panel->setPalette(cream);
    bg_Image->setObjectName(QStringLiteral("bg_Image"));
    bg_Image->setGeometry(0, 0, 291, 162);
    bg_Image->setAlignment(Qt::AlignCenter);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(0, 0, 291, 162);
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The picture shows through the memo.
    Memo->viewport()->setAutoFillBackground(false);
    Memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    CloseHistory->setObjectName(QStringLiteral("CloseHistory"));
    CloseHistory->setGeometry(215, 176, 83, 25);
    SetCloseCaption(QStringLiteral("Закрыть"));
    connect(CloseHistory, &QPushButton::clicked, this, &QWidget::hide);
    Timer_Flash.setInterval(kFlashPeriodMs);
    connect(&Timer_Flash, &QTimer::timeout, this, &TAnecdoteForm::Timer_FlashTimer);
}

void TAnecdoteForm::SetCloseCaption(const QString& caption)
{
    CloseHistory->setText(caption);
}

void TAnecdoteForm::ShowAnecdote(const QString& text)
{
    setWindowIcon(ThemeIcon(u"zIconAnecdote"));
    bg_Image->setPixmap(ThemePixmap(u"zBG_Anecdote"));
    Memo->clear();
    Memo->setPlainText(text);
    // Reset to the long period, so an anecdote arriving in the middle of a flash starts the cycle
    // afresh.
    Timer_Flash.setInterval(kFlashPeriodMs);
    Timer_Flash.start();
    // Minimized: an anecdote never takes the user away from work.
    showMinimized();
}

void TAnecdoteForm::Timer_FlashTimer()
{
    QApplication::alert(this, 500);
    // Swaps to the other period, so successive alerts come 997 ms, then 250 ms, then 997 ms apart
    // and so on.
    Timer_Flash.setInterval(Timer_Flash.interval() == kFlashPeriodMs ? kFlashAlternateMs : kFlashPeriodMs);
}

void TAnecdoteForm::paintEvent(QPaintEvent* event)
{
    // Painted on the screen: the user has it in sight.
    if (!isMinimized()) {
        // Left at the long period, so a later start begins its cycle from the same state.
        Timer_Flash.stop();
        Timer_Flash.setInterval(kFlashPeriodMs);
    }
    QWidget::paintEvent(event);
}

void TAnecdoteForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TAnecdoteForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without settings the window keeps its plain rectangular shape.
    if (settings_) ApplyRoundedRegion(*this, tWindowShape::Other, *settings_);
}

}  // namespace kestrava
