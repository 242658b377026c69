#pragma once
#include <QTimer>
#include <QWidget>
#include <cstdint>

class QLabel;

namespace kestrava {

struct tSettings;

// The typing notice: a small window that unrolls above the notification
// area when a contact types while the contact's message window is not on
// the screen, stays three seconds and rolls up again. A left click opens the
// contact's message window; any other button dismisses it, and the contact's
// typing is then not announced for ten minutes (the integrator records it).
// Made once, hidden, and reused.
class TTrayNoticeForm : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{262, 81};
    static constexpr int kStepMs = 16;
    static constexpr int kStepPixels = 16;
    static constexpr int kStayMs = 3000;

    explicit TTrayNoticeForm(QWidget* parent = nullptr);

    // The corners follow the RoundedOther setting; none: square.
    void SetSettings(const tSettings* settings) { settings_ = settings; }
    // Shows the notice for the contact. While one is shown nothing is
    // replaced: during its stay the stay starts again, while it unrolls or
    // rolls up nothing happens. picture: the contact's cached small picture
    // (empty or unreadable: the program's icon).
    void ShowNotice(int32_t uid, const QString& name, const QString& picture, const QString& text);
    // Stops, hides and forgets the contact.
    void CloseNotice();

    // The contact shown, 0 for none.
    int32_t Uid() const { return uid_; }
    bool Staying() const { return Timer.isActive() && Timer.interval() > 1000; }
    bool Shrinking() const { return shrinking_; }
    int NoticeWidth() const { return width_; }
    // One step of the slide (the timer's tick).
    void TimerTimer();
    // A mouse button released over the notice or any of its parts.
    void Released(Qt::MouseButton button);

    QWidget* MainPanel;
    QWidget* ImagePanel;
    QLabel* MiniPhotoImage;
    QLabel* NickNamePanel;
    QLabel* NoticePanel;
    QTimer Timer;

signals:
    // Left click: open the contact's message window.
    void openRequested(int32_t uid);
    // Another button: the user does not want to hear of this contact's
    // typing for a while.
    void dismissed(int32_t uid);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyWidth();
    void ShowPicture(const QString& picture);

    const tSettings* settings_ = nullptr;
    int32_t uid_ = 0;
    int width_ = 0;
    bool shrinking_ = false;
};

}  // namespace kestrava
