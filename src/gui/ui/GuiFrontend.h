#pragma once
#include "app/Frontend.h"

#include <functional>
#include <memory>

class QObject;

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
    // A named event plays its file when the settings let it; a file of its
    // own plays as it is. Paths are taken from the program folder; a file
    // that is missing plays nothing, and one that cannot be played, or a
    // desktop without sound, is not reported either.
    void PlaySound(const QString& event, const QString& file) override;
    // What plays an existing file without waiting, replacing the sound
    // still playing; the desktop's audio unless tests put theirs.
    using tSoundPlayer = std::function<void(const QString& path)>;
    void SetSoundPlayer(tSoundPlayer player) { soundPlayer_ = std::move(player); }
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
    tSoundPlayer soundPlayer_;
    // A QSoundEffect made by the sound module at the first sound, so that
    // Qt Multimedia is not loaded before: most sessions play nothing.
    std::unique_ptr<QObject> sound_;
    bool soundMissing_ = false;
};

}  // namespace kestrava
