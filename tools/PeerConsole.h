#pragma once
#include "app/Frontend.h"
#include "session/Session.h"

#include <QObject>
#include <QSocketNotifier>

namespace kestrava {

class tMessageConsole;

// The headless workstation's console: commands in on standard input, one per
// line; events out on standard output, one per line, led by a word.
class tPeerConsole : public QObject, public tFrontend {
    Q_OBJECT

public:
    explicit tPeerConsole(QObject* parent = nullptr);
    void Attach(tSession* session);
    // Handles one command line; false when it asks to leave.
    bool Command(const QString& line);
    void Quit();

    // tFrontend
    void ShowNotice(const QString& text) override;
    void PostServiceMessage(const QString& text, bool show) override;

    static void Print(const QString& line);

private:
    void ReadInput();

    tSession* session_ = nullptr;
    tMessageConsole* messages_ = nullptr;
    QSocketNotifier stdinNotifier_;
    QByteArray pending_;
    bool quitting_ = false;
};

}  // namespace kestrava
