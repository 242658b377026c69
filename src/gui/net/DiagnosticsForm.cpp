/*
 * Lays out the log box and the two buttons, then works on a session attached later. The session is
 * held by a QPointer, so it reads as null once that object is destroyed. Log may be called from
 * any thread; it checks shown_ and queues the append onto the window's thread. showEvent and
 * hideEvent keep shown_ current.
 */
#include "net/DiagnosticsForm.h"

#include "session/Session.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrava {

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window),
      Memo1(new QPlainTextEdit(this)),
      Button1(new QPushButton(QStringLiteral("Button1"), this)),
      Button2(new QPushButton(QStringLiteral("SwitchServer"), this))
{
    setWindowTitle(QStringLiteral("Form1"));
    resize(859, 208);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::AttachSession(tSession* session)
{
    session_ = session;
}

void TForm1::Log(const QString& line)
{
    if (!shown_) return;
    // A queued call with a functor runs on this object's thread. The line is captured by value.
    // Lines queued before a hide are still appended.
    QMetaObject::invokeMethod(
        this, [this, line] { Memo1->appendPlainText(line); }, Qt::QueuedConnection);
}

void TForm1::Button1Click()
{
    // The report starts with the empty line that separates it from the log.
    const QStringList lines = session_ ? session_->DiagnosticsReport() : QStringList{QString()};
    for (const QString& line : lines) Memo1->appendPlainText(line);
}

void TForm1::Button2Click()
{
    if (!session_) return;
    // The button toggles: an active listener is stopped. Otherwise a start is attempted, and a
    // failure appends its error text to the log.
    if (session_->ListenerActive()) {
        session_->StopListener();
        return;
    }
    QString error;
    if (!session_->StartListener(&error)) Memo1->appendPlainText(error);
}

void TForm1::showEvent(QShowEvent* event)
{
    // Set before the base handler runs, so lines logged while the window opens are not dropped.
    shown_ = true;
    QWidget::showEvent(event);
}

void TForm1::hideEvent(QHideEvent* event)
{
    shown_ = false;
    QWidget::hideEvent(event);
}

}  // namespace kestrava
