#pragma once
#include "app/Frontend.h"
#include "contacts/ContactConsole.h"
#include "messaging/ReceiptConsole.h"
#include "session/Session.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace kestrava {

class tContactSettingsConsole;
class tFileConsole;
class tMessageConsole;
class tProfileConsole;

// The headless workstation's console: commands in on standard input, one per
// line; events out on standard output, one per line, led by a word.
class tPeerConsole : public QObject, public tFrontend {
    Q_OBJECT

public:
    explicit tPeerConsole(QObject* parent = nullptr);
    ~tPeerConsole() override;
    // Once the session has read its settings and language texts.
    void Attach(tSession* session);
    // Handles one command line; false when it asks to leave.
    bool Command(const QString& line);
    void Quit();

    // tFrontend
    tDialogButton MessageDialog(const QString& text, tDialogKind kind, unsigned buttons) override;
    void ShowNotice(const QString& text) override;
    void PlaySound(const QString& event, const QString& file) override;

    // The idle time the session is given; "idle" sets it.
    tSetIdleSource& Idle() { return idle_; }

    static void Print(const QString& line);

private:
    void ReadInput();

    tSession* session_ = nullptr;
    std::unique_ptr<tContactConsole> contacts_;
    std::unique_ptr<tFileConsole> files_;
    std::unique_ptr<tContactSettingsConsole> contactSettings_;
    tMessageConsole* messages_ = nullptr;
    tReceiptConsole* receipt_ = nullptr;
    tSetIdleSource idle_;
    tProfileConsole* profiles_ = nullptr;
    QSocketNotifier stdinNotifier_;
    QByteArray pending_;
    bool quitting_ = false;
};

}  // namespace kestrava
