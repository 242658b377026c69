// Widget tests draw offscreen unless a platform is named. ctest gives them
// QT_QPA_PLATFORM, but test discovery runs the binary without it, and the
// application object is built before any test starts: so it is set here,
// before main.
#include <QByteArray>
#include <QtGlobal>

namespace {

const bool offscreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

}  // namespace
