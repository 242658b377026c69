#pragma once
#include "app/WindowPlaces.h"
#include "messaging/ItemRecorder.h"

#include <QString>
#include <memory>
#include <vector>

namespace kestrava {

class tWindow4Contact;

enum class tTrayAction { Add, Modify, Delete };

// How a message window shows itself. The windowed program implements it
// with TChatForm; the headless peer and the tests use tRecordedView.
class tWindowView {
public:
    virtual ~tWindowView() = default;

    virtual tItemSink& Conversation() = 0;
    // After an append: the last line comes into sight.
    virtual void ScrollToEnd() {}

    // Shown on the screen, minimized or not.
    virtual bool IsShown() const = 0;
    virtual bool IsMinimized() const = 0;
    // Shows the window in front with the focus in its input box; a
    // minimized one is restored only when asked.
    virtual void Present(bool restore) = 0;
    virtual void Conceal() = 0;
    // Minimized before it is shown: it then comes up on the taskbar only.
    virtual void SetMinimized(bool) {}
    // Over every other window for a moment, without moving, sizing or
    // taking the focus.
    virtual void SetOnTop(bool) {}

    // One frame of the typing animation; an empty text clears the panel.
    virtual void ShowTypingFrame(const QString& text, const std::vector<bool>& white) = 0;
    // The taskbar button flashes once.
    virtual void FlashTaskbar() {}
    // The window's own tray icon (an icon of the status list, a tip).
    virtual void SetTrayIcon(tTrayAction, int /*icon*/, const QString& /*tip*/) {}
    // Caption, state icon, names and pictures read again from the contact.
    virtual void Refresh() {}
    // Where the window is, for the window file.
    virtual void StorePlace(tWindowPlace&) const {}
};

// What the message windows ask of the user interface.
class tWindowViews {
public:
    virtual ~tWindowViews() = default;
    // The view of a window just created; it is not shown yet.
    virtual std::unique_ptr<tWindowView> CreateView(tWindow4Contact& window) = 0;
    // The typing notice of a contact whose window is not shown.
    virtual void ShowTypingNotice(int32_t /*uid*/) {}
    // A message waits while the windows stay hidden: the main window's
    // tray icon flashes.
    virtual void FlashMainTray() {}
};

// A window without a screen: it records the conversation and remembers
// whether it is shown.
class tRecordedView final : public tWindowView {
public:
    tItemSink& Conversation() override { return recorder_; }
    const tItemRecorder& Recorder() const { return recorder_; }
    bool IsShown() const override { return shown_; }
    bool IsMinimized() const override { return minimized_; }
    void Present(bool restore) override
    {
        shown_ = true;
        if (restore) minimized_ = false;
    }
    void Conceal() override { shown_ = false; }
    void SetMinimized(bool minimized) override { minimized_ = minimized; }
    void SetTrayIcon(tTrayAction action, int icon, const QString&) override
    {
        trayIcon_ = action == tTrayAction::Delete ? -1 : icon;
    }
    // The icon of the window's own tray icon, -1 for none.
    int TrayIcon() const { return trayIcon_; }
    void ShowTypingFrame(const QString&, const std::vector<bool>&) override {}

private:
    tItemRecorder recorder_;
    bool shown_ = false;
    bool minimized_ = false;
    int trayIcon_ = -1;
};

}  // namespace kestrava
