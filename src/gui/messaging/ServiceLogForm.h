#pragma once
#include <QWidget>

class QPlainTextEdit;

namespace kestrava {

// A plain list of the service messages, until their own window comes.
class TServiceLogForm : public QWidget {
    Q_OBJECT

public:
    explicit TServiceLogForm(QWidget* parent = nullptr);

    // Appends the message; shows the window when asked.
    void Post(const QString& text, bool show);

    QPlainTextEdit* Messages;
};

}  // namespace kestrava
