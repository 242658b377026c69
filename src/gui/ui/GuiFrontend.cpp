/*
 * Answers the engine's requests with the program's windows. Dialogs go to a message form, or to
 * the standard error when unattended. Service messages go to the service window when one is set
 * and the message is to be shown, and to the log form otherwise. Sounds go to a player that
 * creates the sound effect only at the first sound, and diagnostics go to the first form.
 */
#include "ui/GuiFrontend.h"

#include "app/MessageDialog.h"
#include "messaging/ServiceLogForm.h"
#include "net/DiagnosticsForm.h"
#include "session/Session.h"
#include "ui/EventSound.h"
#include "ui/SoundEffect.h"

#include <QFileInfo>
#include <QUrl>
#include <cstdio>

namespace kestrava {

namespace {

void PrintDialog(const QString& caption, const QString& text)
{
    QString line = caption.trimmed() + QStringLiteral(": ") + text;
    // Line breaks become spaces, so each dialog is one line of the standard error.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::fprintf(stderr, "kestrava: dialog %s\n", line.toUtf8().constData());
}

}  // namespace

tGuiFrontend::tGuiFrontend() : form1_(std::make_unique<TForm1>()), serviceLog_(std::make_unique<TServiceLogForm>())
{
    // The default player: a failed load sets soundMissing_, so later sounds return at once instead
    // of trying again.
    soundPlayer_ = [this](const QString& path) {
        if (!sound_) {
            if (soundMissing_) return;
            sound_ = LoadSoundEffect();
            soundMissing_ = !sound_;
            if (soundMissing_) return;
        }
        // A new sound cuts off the one playing.
        QMetaObject::invokeMethod(sound_.get(), "stop");
        sound_->setProperty("source", QUrl::fromLocalFile(path));
        QMetaObject::invokeMethod(sound_.get(), "play");
    };
}

tGuiFrontend::~tGuiFrontend() = default;

void tGuiFrontend::AttachSession(tSession* session)
{
    session_ = session;
    form1_->AttachSession(session);
}

tDialogButton tGuiFrontend::MessageDialog(const QString& text, tDialogKind kind, unsigned buttons)
{
    // Made even when unattended, since the printed caption is its window title for the kind.
    TMessageForm dialog(text, kind, buttons, texts_);
    if (unattended_) {
        PrintDialog(dialog.windowTitle(), text);
        return tFrontend::MessageDialog(text, kind, buttons);
    }
    return dialog.Ask();
}

void tGuiFrontend::MessageBox(const QString& caption, const QString& text, tDialogKind kind)
{
    if (unattended_) return PrintDialog(caption, text);
    TMessageForm dialog(text, kind, mbOK, texts_);
    dialog.setWindowTitle(caption);
    dialog.Ask();
}

void tGuiFrontend::PostServiceMessage(const QString& text, bool show)
{
    if (serviceWindow_ && show)
        serviceWindow_(text);
    else
        serviceLog_->Post(text, show);
}

void tGuiFrontend::PlaySound(const QString& event, const QString& file)
{
    if (!session_ || !soundPlayer_) return;
    const QString chosen = EventSoundFile(event, file, session_->Settings());
    // A blank choice means the event plays nothing.
    if (chosen.trimmed().isEmpty()) return;
    const QString path = session_->Folders().ProgramPath(chosen);
    if (QFileInfo(path).isFile()) soundPlayer_(path);
}

void tGuiFrontend::RefreshMessageWindow(int32_t uid)
{
    if (session_) session_->MessageWindows().RefreshMessageWindow(uid);
}

bool tGuiFrontend::DiagnosticsVisible()
{
    return form1_->Shown();
}

void tGuiFrontend::DiagnosticsLog(const QString& line)
{
    form1_->Log(line);
}

}  // namespace kestrava
