/*
 * A top-level read-only plain text window that collects service messages line by line; Post
 * converts the message-text line breaks and can bring the window forward.
 */
#include "messaging/ServiceLogForm.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrava {

TServiceLogForm::TServiceLogForm(QWidget* parent) : QWidget(parent, Qt::Window), Messages(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral(" Сервисные сообщения"));
    resize(421, 358);
    Messages->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Messages);
}

void TServiceLogForm::Post(const QString& text, bool show)
{
    // Byte 31 is the line break of message texts.
    QString shown = text;
    shown.replace(QChar(31), u'\n');
    Messages->appendPlainText(shown);
    // Without show the text is only appended, even while the window is hidden.
    if (!show) return;
    this->show();
    raise();
}

}  // namespace kestrava
