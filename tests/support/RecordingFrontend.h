/*
 * Declares a test frontend that stores what the engine requests instead of showing anything:
 * dialogs as tDialog records, texts as string lists, and contact-list events as counters and UID
 * lists. Tests set dialogAnswer and diagnosticsVisible first to steer the engine, then inspect the
 * public fields. The diagnostics log alone is private and is read as a copy through Diagnostics().
 */
#pragma once
#include "app/Frontend.h"

#include <QStringList>
#include <mutex>

namespace kestrava::test {

// Records what the engine asked of the user interface.
class tRecordingFrontend : public tFrontend {
public:
    struct tDialog {
        QString text;
        tDialogKind kind;
        unsigned buttons;
        QString caption;  // empty: the kind's
    };

    tDialogButton MessageDialog(const QString& text, tDialogKind kind, unsigned buttons) override;
    void MessageBox(const QString& caption, const QString& text, tDialogKind kind) override;
    void PostServiceMessage(const QString& text, bool show) override;
    void ShowNotice(const QString& text) override;
    void PlaySound(const QString& event, const QString& file) override;
    bool DiagnosticsVisible() override { return diagnosticsVisible; }
    void DiagnosticsLog(const QString& line) override;
    void OwnStatusChanged(tStatusesOnline status) override { ownStatuses.push_back(status); }
    void RebuildContactList() override { ++rebuilds; }
    void RepaintContactList() override { ++repaints; }
    void RefreshMessageWindow(int32_t uid) override { refreshedWindows.push_back(uid); }
    void ContactVanished(int32_t uid) override { vanished.push_back(uid); }

    QStringList Diagnostics() const;

    // What every MessageDialog call returns.
    tDialogButton dialogAnswer = mbOK;
    bool diagnosticsVisible = false;
    std::vector<tDialog> dialogs;
    QStringList serviceMessages;
    QStringList notices;
    QStringList sounds;  // "event file"
    std::vector<tStatusesOnline> ownStatuses;
    int rebuilds = 0;
    int repaints = 0;
    std::vector<int32_t> refreshedWindows;
    std::vector<int32_t> vanished;

private:
    // Mutable so that the const Diagnostics() can lock it.
    mutable std::mutex mutex_;
    QStringList diagnostics_;
};

}  // namespace kestrava::test
