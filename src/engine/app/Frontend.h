#pragma once
#include "app/Statuses.h"

#include <QString>
#include <cstdint>

namespace kestrava {

enum class tDialogKind { Warning, Error, Information, Confirmation };

// Buttons of the message dialog; a set of them is an or-ed mask.
enum tDialogButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

// The dialog texts that the language file may replace.
struct tDialogTexts {
    QString yes = QStringLiteral("Да");
    QString no = QStringLiteral("Нет");
    QString captionConfirm = QStringLiteral(" Подтвердите");
    QString captionInformation = QStringLiteral(" Сообщение");
    QString captionWarning = QStringLiteral(" Предупреждение");
    QString captionError = QStringLiteral(" Ошибка");
};

// What the engine asks of the user interface. The GUI implements it with
// windows, tests record the calls, the headless peer prints them. Every call
// comes on the main thread except the two diagnostics calls, which any
// thread may make.
class tFrontend {
public:
    virtual ~tFrontend() = default;

    // A modal message box; answers the button pressed. Without a user the
    // cautious answer is taken (No, else Cancel, else OK).
    virtual tDialogButton MessageDialog(const QString& text, tDialogKind kind, unsigned buttons);
    // The same box with OK only and a caption of its own (" Ошибка чтения")
    // instead of the kind's.
    virtual void MessageBox(const QString& caption, const QString& text, tDialogKind kind);
    virtual void SetDialogTexts(const tDialogTexts&) {}

    virtual void PostServiceMessage(const QString& text, bool show);
    virtual void ShowNotice(const QString& text);
    // A named sound event ("Sound3") with the file the settings give for it,
    // or an explicit file with an empty event name.
    virtual void PlaySound(const QString& event, const QString& file);

    virtual bool DiagnosticsVisible() { return false; }
    virtual void DiagnosticsLog(const QString& line);

    // The own state changed: tray icon and status button follow. Offline
    // is shown while the program departs.
    virtual void OwnStatusChanged(tStatusesOnline) {}
    // A message waits for the user in a message window: the tray flashes
    // until every waiting window was seen.
    virtual void MessagesWaiting() {}

    // The contact list's rows were rebuilt, or only need painting again.
    virtual void RebuildContactList() {}
    virtual void RepaintContactList() {}
    // A reload of the contacts did not bring the contact back: its message
    // window is hidden (its connection is already closed).
    virtual void ContactVanished(int32_t) {}
    // The contact's message window, when it is visible, refreshes caption,
    // state icon and picture.
    virtual void RefreshMessageWindow(int32_t uid);
};

// The convenience forms of the message dialog.
void InformationDialog(tFrontend& frontend, const QString& text);
bool ConfirmDialog(tFrontend& frontend, const QString& text);
bool ConfirmDialog(tFrontend& frontend, const QStringList& texts);

}  // namespace kestrava
