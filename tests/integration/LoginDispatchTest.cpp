// Lines that arrive while a login runs are not dispatched, even when a step
// of the login spins an event loop (as a dialog does).
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

TEST(LoginDispatch, LinesWaitUntilTheLoginHasFinished)
{
    const uint16_t port = test::FreeLoopbackPort(4);
    ASSERT_NE(port, 0);
    tWorkstation station({.host = 2, .port = port});
    station.frontend.diagnosticsVisible = true;
    // No scan: a range that ends before it starts.
    tSettings& settings = station.session->Settings();
    settings.AutoScan = false;
    settings.StartIP = QStringLiteral("0.0.0.1");
    settings.FinishIP = QStringLiteral("0.0.0.0");
    QList<QByteArray> dispatched;
    QObject::connect(&station.session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& payload) { dispatched << payload; });

    tSocket peer;
    auto received = [&](const char* payload) {
        return station.frontend.Diagnostics().contains(QStringLiteral("Принял: ") + QLatin1String(payload));
    };
    bool stepRan = false;
    station.session->Login().Add(tLoginStage::ReadContacts, [&] {
        stepRan = true;
        peer = ConnectTcp(station.Address(), port, "127.0.0.3", 2000);
        WriteAll(peer.Fd(), ComposeLine("0:10000001:44444444:AreYouActive") + "\r\n");
        WriteAll(peer.Fd(), ComposeLine("0:10000002:44444444:AreYouActive") + "\r\n");
        // One connection's lines are handed over in turn: once the second is
        // read, the first has been handed over.
        EXPECT_TRUE(WaitFor([&] { return received("0:10000002:44444444:AreYouActive"); }));
    });
    QString error;
    ASSERT_TRUE(station.session->Start(&error)) << error.toStdString();
    ASSERT_TRUE(stepRan);
    EXPECT_TRUE(dispatched.isEmpty()) << dispatched.join(' ').toStdString();

    WriteAll(peer.Fd(), ComposeLine("0:10000003:44444444:AreYouActive") + "\r\n");
    ASSERT_TRUE(WaitFor([&] { return !dispatched.isEmpty(); }));
    EXPECT_EQ(dispatched.last(), "0:10000003:44444444:AreYouActive");
}

}  // namespace
}  // namespace kestrava
