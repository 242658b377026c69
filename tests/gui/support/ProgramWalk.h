#pragma once
// Opens every window, pop-up and menu of the real program, through its own
// menus and actions (enumerated, so that a window a new item opens is
// reached without new code), and lets a test look at every widget after
// each step. The texts the contacts carry are the test's.
#include "app/Folders.h"
#include "base/SystemRandom.h"
#include "session/Program.h"
#include "ui/TrayPort.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace kestrava::test {

// Window class / widget class "object name", for fault lines.
QString Describe(const QWidget* widget);

// A tray of the test's own.
class tQuietTray : public tTrayPort {
public:
    bool Available() const override { return true; }
    void Show(const QIcon&, const QString&) override { shown_ = true; }
    void Remove() override { shown_ = false; }
    bool Shown() const override { return shown_; }
    void Click(tTrayButton button) { emit released(button, QPoint(700, 550)); }

private:
    bool shown_ = false;
};

// What a contact of the walk announces and what the walk then fills in.
struct tWalkContact {
    int32_t uid = 0;
    QByteArray address;
    QString name, group, phrase;
    QString nick, phone, appointment, phrase2, compName, netGroup;
    QString altFolder, altSound;
    // Every date field: birthday, on-line since, last seen; idle minutes.
    QDateTime birthday, onlineSince, lastSeen;
    int idleMinutes = 0;
    // Messages it sends.
    QStringList messages;
};

class tProgramWalk : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Looks at every widget there is after a step (and inside the loop of
    // a modal window or pop-up the step opened, before it is closed).
    virtual void Look(const QString& step) = 0;

    // Starts the program logged in as the registered user.
    void StartProgram();
    void Step(const QString& name, const std::function<void()>& open);
    void Dispatch(const QByteArray& command);
    void Arrive(const tWalkContact& contact);
    QPoint RowPoint(int32_t uid);

    // Every window a contact has: the pop-up over its row, the typing
    // notice, its message window with the menus and buttons, its row's and
    // group's menus with every item but the deletion.
    void WalkContact(const tWalkContact& contact);
    // The main window's actions, the search, the tray menu, the set-up
    // items, a service message, an anecdote, a message dialog, the unlock
    // window.
    void WalkShell(const QString& serviceText, const QString& searchText);
    // The start-up window of a change of user, with a second user listed.
    void WalkStartup(const QString& nick, const QString& group);
    // Every window of ours that no step showed, as it stands.
    void WalkRest();

    const QString kPassword = QStringLiteral("секрет");
    QString ownNick = QStringLiteral("Анна");
    QString ownGroup = QStringLiteral("Склад");
    QTemporaryDir dir;
    tFolders folders{QStringLiteral("/program"), dir.filePath(QStringLiteral("data"))};
    tSystemRandom random;
    uint16_t port = 0;
    int32_t ownUid = 0;
    std::unique_ptr<tProgram> program;
    tQuietTray* tray = nullptr;
    // The windows seen on the screen after some step.
    QSet<const QWidget*> seen;
};

}  // namespace kestrava::test
