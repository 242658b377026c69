#pragma once
#include "app/Statuses.h"
#include "ui/MainActions.h"

#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace kestrava {

struct tSettings;
class tLanguageTexts;

// The main window: a caption strip with the hide button, the row of toggle
// buttons, the contact list (or, while locked, a padlock that asks for the
// unlock window), and the bottom panel with the status button. It shows
// engine state and turns clicks into the actions of one table; the program
// decides what activation, closing and hiding mean.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    // The caption from the tray caption prefix: its first 25 characters,
    // one leading blank fewer when it starts with two.
    void SetCaption(const QString& trayCaptionPrefix, const QString& userName = {});
    // The logged-in user's list; null removes it. The view stays owned by
    // the caller.
    void SetContactList(QWidget* view);
    void SetLocked(bool locked);
    bool Locked() const;
    // While departing or locked the buttons click nothing.
    void SetDeparting(bool departing);

    // With a tray the window is a frameless tool window with its own
    // caption; without one it is a normal window with a taskbar entry.
    void SetTrayMode(bool tray);
    bool TrayMode() const { return trayMode_; }
    // FrontIn: top-most or not; re-applied whenever the window is shown.
    void SetFrontIn(bool frontIn);
    void SetScreenSnap(bool on) { screenSnap_ = on; }
    // Both button panels hidden and the list filling the window, or not.
    void ApplyCompactMode(bool compact);
    // Hints and the pictures of the toggle buttons from the settings.
    void ApplyTexts(const tLanguageTexts& texts);
    void ApplyToggles(const tSettings& settings);
    // The status button's picture and caption for the state.
    void UpdateStatusButton(tStatusesOnline status, const tSettings& settings, const tLanguageTexts& texts);

    // Brings a window that lies outside every screen back inside the work
    // area of the primary screen. True when it moved.
    bool KeepOnWorkArea();

    tMainActions& Actions() { return actions_; }
    // Enables each control that has its action, unless locked or departing.
    void RefreshControls();

    QWidget* CaptionPanel;
    QLabel* CaptionText;
    QToolButton* ButtonTrayMenu;
    QToolButton* ButtonHide;
    QWidget* TopPanel;
    QFrame* Separator;
    QWidget* MainPanel;
    QWidget* BottomPanel;
    QToolButton* ButtonOnlineContacts;
    QToolButton* ButtonShowGroups;
    QToolButton* ButtonSound;
    QToolButton* ButtonFormInFront;
    QToolButton* ButtonMessage2All;
    QPushButton* ButtonSetup;
    QToolButton* ButtonPersonalStatus;
    QToolButton* ButtonSearchUsers;
    QToolButton* ButtonInternet;
    QPushButton* ButtonStatusOnline;
    QToolButton* ButtonLock;
    QToolButton* ButtonUnlock;
    // Runs while messages wait; the program drives the tray with it.
    QTimer* TimerFlashIcon;

signals:
    void activated();
    // The window's close command.
    void closeRequested();
    // Esc or the "_" button: the window is to be hidden.
    void hideRequested();
    // The padlock was clicked at this point of the screen.
    void unlockRequested(QPoint pointer);
    // The caption's menu button or a right click on the caption.
    void trayMenuRequested(QPoint pointer);
    // A key or the caption button: the user is here.
    void userActed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyWindowFlags();
    QRect CurrentWorkArea() const;

    QStackedLayout* pages_;
    QWidget* listPage_;
    QWidget* list_ = nullptr;
    tMainActions actions_;
    bool trayMode_ = false;
    bool frontIn_ = false;
    bool screenSnap_ = true;
    bool compact_ = false;
    bool departing_ = false;
    QPoint dragOffset_;
    bool dragging_ = false;
    // What the status button shows, to recompose it on resize.
    tStatusesOnline status_ = tStatusesOnline::Online;
    QString statusName_;
    int extendedCount_ = 0;
};

}  // namespace kestrava
