#include "ui/GuiFrontend.h"

#include "app/MessageDialog.h"
#include "messaging/ServiceLogForm.h"
#include "net/DiagnosticsForm.h"

namespace kestrava {

tGuiFrontend::tGuiFrontend() : form1_(std::make_unique<TForm1>()), serviceLog_(std::make_unique<TServiceLogForm>()) {}

tGuiFrontend::~tGuiFrontend() = default;

void tGuiFrontend::AttachSession(tSession* session)
{
    form1_->AttachSession(session);
}

tDialogButton tGuiFrontend::MessageDialog(const QString& text, tDialogKind kind, unsigned buttons)
{
    TMessageForm dialog(text, kind, buttons, texts_);
    return dialog.Ask();
}

void tGuiFrontend::MessageBox(const QString& caption, const QString& text, tDialogKind kind)
{
    TMessageForm dialog(text, kind, mbOK, texts_);
    dialog.setWindowTitle(caption);
    dialog.Ask();
}

void tGuiFrontend::PostServiceMessage(const QString& text, bool show)
{
    serviceLog_->Post(text, show);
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
