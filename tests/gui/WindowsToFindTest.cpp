// Windows a user can find: message windows do not open on one another, and
// the status pop-up marks the status in force.
#include "gui/support/ProgramWalk.h"
#include "messaging/ChatForm.h"
#include "session/Session.h"
#include "ui/MainActions.h"
#include "ui/MainForm.h"
#include "ui/MiniPopupForm.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace kestrava {
namespace {

// Look records the checked flags of the status pop-up's entries, and only when that pop-up is the
// active pop-up at the moment Step calls Look.
class WindowsToFind : public test::tProgramWalk {
protected:
    void Look(const QString&) override
    {
        // Step calls Look inside the pop-up's loop and again after it closes; only the first call
        // finds the pop-up, so the second leaves marks alone.
        if (auto* popup = qobject_cast<TMiniPopupForm*>(QApplication::activePopupWidget())) {
            marks.clear();
            for (const tPopupEntry& entry : popup->Entries()) marks << entry.checked;
        }
    }
    QList<bool> marks;
};

TEST_F(WindowsToFind, MessageWindowsOpenOffEachOther)
{
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    tSession& session = *program->Session();
    QList<QPoint> corners;
    for (int i = 0; i < 3; ++i) {
        const test::tWalkContact c{.uid = 40000100 + i,
                                   .address = "127.0.0." + QByteArray::number(20 + i),
                                   .name = QStringLiteral("Коллега %1").arg(i),
                                   .group = QStringLiteral("Отдел")};
        Arrive(c);
        session.MessageWindows().OpenMessageWindow(c.uid, true);
        QApplication::processEvents();
        // dynamic_cast on a reference throws std::bad_cast if the view is not a TChatForm.
        const QWidget& window = dynamic_cast<TChatForm&>(session.MessageWindows().Window(c.uid)->View());
        ASSERT_TRUE(window.isVisible());
        for (const QPoint& other : corners)
            EXPECT_GT((window.pos() - other).manhattanLength(), 20) << "window " << i << " on another";
        corners << window.pos();
    }
}

TEST_F(WindowsToFind, TheStatusPopupMarksTheStatusInForce)
{
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        tStatusesOnline status;
        int entry;
    } cases[] = {{tStatusesOnline::Online, 0}, {tStatusesOnline::Busy, 3}, {tStatusesOnline::DontDisturb, 4}};
    for (const auto& c : cases) {
        program->Session()->Presence().ChooseStatus(c.status);
        // Cleared first, so a pop-up that was never seen leaves no entries and the size check
        // reports it.
        marks.clear();
        Step(QStringLiteral("the status pop-up"), [&] { program->MainForm().Actions().Run(tMainAction::StatusPopup); });
        ASSERT_EQ(marks.size(), 5) << "the pop-up was not seen";
        // Exactly one entry is checked: for Busy, entry 3 alone is true.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(marks[i], i == c.entry) << int(c.status) << " entry " << i;
    }
}

}  // namespace
}  // namespace kestrava
