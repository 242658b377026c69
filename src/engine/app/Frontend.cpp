/*
 * Default frontend for a peer without a user: dialogs take the cautious button, notices, sounds
 * and logs are dropped, and the free helpers call MessageDialog with fixed kinds and buttons.
 */
#include "app/Frontend.h"

#include <QStringList>

namespace kestrava {

tDialogButton tFrontend::MessageDialog(const QString&, tDialogKind, unsigned buttons)
{
    // No is checked first, then Cancel, then OK: mbYes | mbNo gives mbNo, and mbOK | mbCancel
    // gives mbCancel.
    for (tDialogButton cautious : {mbNo, mbCancel, mbOK})
        if (buttons & cautious) return cautious;
    return mbOK;
}

void tFrontend::MessageBox(const QString&, const QString& text, tDialogKind kind)
{
    MessageDialog(text, kind, mbOK);
}

void tFrontend::PostServiceMessage(const QString&, bool) {}
void tFrontend::ShowNotice(const QString&) {}
void tFrontend::PlaySound(const QString&, const QString&) {}
void tFrontend::DiagnosticsLog(const QString&) {}
void tFrontend::RefreshMessageWindow(int32_t) {}

void InformationDialog(tFrontend& frontend, const QString& text)
{
    frontend.MessageDialog(text, tDialogKind::Information, mbOK);
}

bool ConfirmDialog(tFrontend& frontend, const QString& text)
{
    // True only when Yes comes back, so the default No counts as a refusal.
    return frontend.MessageDialog(text, tDialogKind::Confirmation, mbYes | mbNo) == mbYes;
}

bool ConfirmDialog(tFrontend& frontend, const QStringList& texts)
{
    return ConfirmDialog(frontend, texts.join(QStringLiteral("\r\n")));
}

}  // namespace kestrava
