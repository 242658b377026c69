#pragma once
#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrava {

struct tSettings;

// The anecdote window: one anecdote at a time, the newest replacing the
// last, shown minimized and flashing until the user looks. Created once and
// reused; closing hides it.
class TAnecdoteForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFlashPeriodMs = 997;
    static constexpr int kFlashAlternateMs = 250;

    explicit TAnecdoteForm(QWidget* parent = nullptr);

    void SetCloseCaption(const QString& caption);
    // The rounded shape follows RoundedOther.
    void SetSettings(const tSettings* settings) { settings_ = settings; }
    // Replaces the text (plain text, not a message text) and shows the
    // window minimized and flashing.
    void ShowAnecdote(const QString& text);

    QWidget* Panel;
    QLabel* bg_Image;
    QPlainTextEdit* Memo;
    QPushButton* CloseHistory;
    QTimer Timer_Flash;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Timer_FlashTimer();

    const tSettings* settings_ = nullptr;
};

}  // namespace kestrava
