/*
 * Tests that the departure and login sequences run their steps by stage, whatever order they were
 * added in. Departure passes a context whose mark callback is called between stages, and a forced
 * departure skips some stages and marks. Login stops at the first step that reports failure and
 * hands its error text back through Run.
 */
#include "app/DepartureSequence.h"
#include "app/LoginSequence.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace kestrava {
namespace {

// Steps added out of order, one per stage and two in one stage, each
// writing its name where the trace marks go too.
QStringList Depart(bool forced)
{
    QStringList trace;
    tDepartureSequence departure;
    // Two steps share ClearQueues; steps of one stage run in the order they were added, as queues
    // before history shows.
    const std::pair<tDepartureStage, const char*> steps[] = {
        {tDepartureStage::ClearQueues, "queues"},
        {tDepartureStage::ClearQueues, "history"},
        {tDepartureStage::SavePostponed, "postponed"},
        {tDepartureStage::StopListener, "listener"},
        {tDepartureStage::WaitForConnections, "connections"},
        {tDepartureStage::WaitForScan, "scan-wait"},
        {tDepartureStage::CloseMessageWindows, "windows"},
        {tDepartureStage::SaveWindowPlaces, "places"},
        {tDepartureStage::StopScan, "scan-stop"},
        {tDepartureStage::StopTimers, "timers"},
        {tDepartureStage::DrainStatusQueue, "drain"},
        {tDepartureStage::SayGoodBye, "goodbye"},
        {tDepartureStage::ShowOffline, "offline"},
    };
    for (const auto& [stage, name] : steps)
        departure.Add(stage, [&trace, name](const tDepartureContext&) { trace << QLatin1String(name); });
    tDepartureContext context;
    context.forced = forced;
    context.mark = [&trace](const QString& mark) { trace << u'#' + mark; };
    departure.Run(context);
    return trace;
}

TEST(DepartureSequence, RunsTheStagesInOrderWithTheirMarks)
{
    // Stages run from ShowOffline down to ClearQueues, the reverse of the list above, with
    // numbered marks after some of them; marks 3 and 4 never appear.
    EXPECT_EQ(Depart(false).join(u' '),
              "offline #1 goodbye #2 drain timers scan-stop places #5 windows #6 scan-wait #7 connections listener #8 "
              "postponed #9 queues history #10");
}

TEST(DepartureSequence, AForcedCloseSkipsTheWaitsAndTheSaving)
{
    // The forced run drops drain, places, windows, scan-wait, connections, queues and history and
    // the marks #5, #9 and #10, while #6 and #7 come out back to back.
    EXPECT_EQ(Depart(true).join(u' '), "offline #1 goodbye #2 timers scan-stop #6 #7 listener #8 postponed");
}

TEST(LoginSequence, RunsTheStagesInOrderAndStopsAtAFailure)
{
    QStringList trace;
    bool listenerStarts = true;
    tLoginSequence login;
    login.Add(tLoginStage::FirstScan, [&] { trace << "scan"; });
    login.Add(tLoginStage::StartTimers, [&] { trace << "scan timer"; });
    login.Add(tLoginStage::StartTimers, [&] { trace << "tick"; });
    // Only this step can fail: it returns false and fills the error text; the other steps take no
    // arguments.
    login.Add(tLoginStage::StartListener, [&](QString* error) {
        trace << "listener";
        if (!listenerStarts) *error = QStringLiteral("port taken");
        return listenerStarts;
    });
    login.Add(tLoginStage::ApplySettings, [&] { trace << "lock"; });

    QString error;
    EXPECT_TRUE(login.Run(&error));
    // Stages run as ApplySettings, StartListener, StartTimers, FirstScan, whatever the add order.
    EXPECT_EQ(trace.join(u','), "lock,listener,scan timer,tick,scan");

    trace.clear();
    listenerStarts = false;
    EXPECT_FALSE(login.Run(&error));
    // The failing listener ends the run, so the timers and the scan never run, and Run returns the
    // step's error text.
    EXPECT_EQ(trace.join(u','), "lock,listener");
    EXPECT_EQ(error, "port taken");
}

}  // namespace
}  // namespace kestrava
