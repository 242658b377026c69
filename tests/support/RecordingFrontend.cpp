/*
 * Records each frontend request in the public lists of tRecordingFrontend and answers every dialog
 * with the preset dialogAnswer. Only the diagnostics log is read and written under the mutex.
 */
#include "support/RecordingFrontend.h"

namespace kestrava::test {

tDialogButton tRecordingFrontend::MessageDialog(const QString& text, tDialogKind kind, unsigned buttons)
{
    dialogs.push_back({text, kind, buttons});
    return dialogAnswer;
}

void tRecordingFrontend::MessageBox(const QString& caption, const QString& text, tDialogKind kind)
{
    // A message box is recorded as a dialog with only an OK button and with its caption.
    dialogs.push_back({text, kind, mbOK, caption});
}

void tRecordingFrontend::PostServiceMessage(const QString& text, bool)
{
    serviceMessages << text;
}

void tRecordingFrontend::ShowNotice(const QString& text)
{
    notices << text;
}

void tRecordingFrontend::PlaySound(const QString& event, const QString& file)
{
    sounds << event + u' ' + file;
}

void tRecordingFrontend::DiagnosticsLog(const QString& line)
{
    std::lock_guard lock(mutex_);
    diagnostics_ << line;
}

QStringList tRecordingFrontend::Diagnostics() const
{
    std::lock_guard lock(mutex_);
    return diagnostics_;
}

}  // namespace kestrava::test
