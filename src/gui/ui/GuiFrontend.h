#pragma once
#include "app/Frontend.h"

#include <functional>
#include <memory>

namespace kestrava {

class tSession;
class TForm1;
class TServiceLogForm;

// The user interface's side of the engine's requests. Created on the GUI
// thread once the application object exists; owns the windows it answers
// with, which are created once and reused.
class tGuiFrontend : public tFrontend {
public:
    tGuiFrontend();
    ~tGuiFrontend() override;

    // The session the diagnostics window reports on and switches, and whose
    // message windows the engine's refreshes reach; null detaches it.
    void AttachSession(tSession* session);
    // Nobody can answer a dialog (no screen): each one is written to the
    // standard error and gets the cautious answer.
    void SetUnattended(bool unattended) { unattended_ = unattended; }

    tDialogButton MessageDialog(const QString& text, tDialogKind kind, unsigned buttons) override;
    void MessageBox(const QString& caption, const QString& text, tDialogKind kind) override;
    void SetDialogTexts(const tDialogTexts& texts) override { texts_ = texts; }
    const tDialogTexts& DialogTexts() const { return texts_; }

    // The main window and the tray follow the own state and flash while
    // messages wait.
    void SetShellHooks(std::function<void(tStatusesOnline)> statusChanged, std::function<void()> messagesWaiting)
    {
        statusChanged_ = std::move(statusChanged);
        messagesWaiting_ = std::move(messagesWaiting);
    }
    void OwnStatusChanged(tStatusesOnline status) override
    {
        if (statusChanged_) statusChanged_(status);
    }
    void MessagesWaiting() override
    {
        if (messagesWaiting_) messagesWaiting_();
    }

    void PostServiceMessage(const QString& text, bool show) override;
    // The list's view follows its rows by itself; a window needs a word.
    void RefreshMessageWindow(int32_t uid) override;
    // The service messages window that shows what is posted; until one is
    // set, a plain list does.
    void SetServiceWindow(std::function<void(const QString& text)> show) { serviceWindow_ = std::move(show); }

    // Both safe from any thread.
    bool DiagnosticsVisible() override;
    void DiagnosticsLog(const QString& line) override;

    TForm1& Form1() { return *form1_; }
    TServiceLogForm& ServiceLog() { return *serviceLog_; }

private:
    tDialogTexts texts_;
    tSession* session_ = nullptr;
    bool unattended_ = false;
    std::function<void(tStatusesOnline)> statusChanged_;
    std::function<void()> messagesWaiting_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TServiceLogForm> serviceLog_;
    std::function<void(const QString&)> serviceWindow_;
};

}  // namespace kestrava
