// gtest main with a Qt application, so that tests can run event loops,
// queued and blocking calls into the main thread, and widgets offscreen.
#include <QtGlobal>
#ifdef KESTRAVA_TEST_WIDGETS
#include <QApplication>
using tTestApplication = QApplication;
#else
#include <QCoreApplication>
using tTestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>
#include <csignal>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    tTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
