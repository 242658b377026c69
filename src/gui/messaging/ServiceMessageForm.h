#pragma once
#include "app/Settings.h"
#include "messaging/ArrivalPresentation.h"
#include "messaging/UrlPrefixes.h"
#include "messaging/WindowView.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <memory>

class QPushButton;
class QSystemTrayIcon;
class QToolButton;

namespace kestrava {

class TConversationView;
class tLinkOpener;
class tPictureProvider;

// The service messages window: a read-only conversation of what the system
// told the user, a clear and a close button, and a tray icon of its own
// while a message waits. Created once and reused; closing hides it.
class TServiceMessageForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFlashPeriodMs = 997;
    static constexpr int kFlashAlternateMs = 250;

    explicit TServiceMessageForm(tPictureProvider& pictures, QWidget* parent = nullptr);
    ~TServiceMessageForm() override;

    // The language texts: ServiceMessage (caption and tray tip), the clear
    // button's hint and the close button's caption.
    void SetTexts(const QString& serviceMessage, const QString& clearHint, const QString& closeCaption);
    void SetPrefixes(tUrlPrefixes prefixes) { prefixes_ = std::move(prefixes); }
    void SetLinkOpener(tLinkOpener* opener) { opener_ = opener; }
    // The rounded shape follows RoundedMW.
    void SetSettings(const tSettings* settings) { settings_ = settings; }

    // Appends the message under the main window's caption and brings the
    // window up as the arrival mode says.
    void Post(const QString& text, tShowArrivedMessage mode, const QString& mainCaption, const QDateTime& when);
    void ShowServiceWindow(bool restore);
    void SetServiceTrayIcon(tTrayAction action, int icon);
    bool HasTrayIcon() const { return tray_ != nullptr; }

    TConversationView* SentMessage;
    QWidget* BottomPanel;
    QToolButton* ButtonClearDialog;
    QPushButton* ButtonCloseWindow;
    QTimer Timer_Flash;

signals:
    // A link could not be opened: the caller shows WrongLink.
    void wrongLink(const QString& target);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Carry(tArrivalAction action);
    void Timer_FlashTimer();
    void RaiseQuietly();

    tUrlPrefixes prefixes_ = DefaultUrlPrefixes();
    tLinkOpener* opener_ = nullptr;
    const tSettings* settings_ = nullptr;
    QString tip_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace kestrava
