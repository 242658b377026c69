// The kestrava program: the windowed workstation a user runs.
#include "net/Socket.h"
#include "session/ExitSignals.h"
#include "session/Program.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>

using namespace kestrava;

namespace {

// Window placement and masks need X11: where an X server runs (XWayland
// included) it is taken unless a platform was named.
void PreferX11()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "kestrava: %s\n", text.toUtf8().constData());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay())
        return Fail(
            QStringLiteral("нет экрана (DISPLAY и WAYLAND_DISPLAY не заданы); без окон работает kestrava-peer"));
    PreferX11();
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrava"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRAVA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kestrava: мгновенные сообщения в офисной сети"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("sysadmin"),
                                 QStringLiteral("Адрес рабочей станции администратора: включает регистрацию."),
                                 QStringLiteral("[адрес]"));
    const QCommandLineOption addressOption(QStringLiteral("address"), QStringLiteral("Свой адрес IPv4."),
                                           QStringLiteral("address"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Порт (9754)."), QStringLiteral("port"),
                                        QStringLiteral("9754"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Папка данных."), QStringLiteral("dir"));
    parser.addOptions({addressOption, portOption, dataOption});
    parser.process(app);

    tProgramOptions options;
    options.programFolder = QCoreApplication::applicationDirPath();
    // The current directory becomes the program folder once the main window
    // shows: a relative data folder is taken from where the program started.
    if (parser.isSet(dataOption) && !parser.value(dataOption).isEmpty())
        options.dataFolder = QDir(parser.value(dataOption)).absolutePath();
    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) return Fail(QStringLiteral("--port: число от 1 до 65535"));
    options.port = uint16_t(port);
    options.address = parser.value(addressOption).toLatin1();
    if (!options.address.isEmpty() && !ParseIPv4(options.address))
        return Fail(QStringLiteral("--address: адрес IPv4, например 127.0.0.2"));
    // Anything else than an address in the first place is not an administrator's.
    const QByteArray first = parser.positionalArguments().value(0).toLatin1();
    if (ParseIPv4(first)) options.sysAdminAddress = first;
    // Without a screen nobody answers a dialog.
    const QString platform = QGuiApplication::platformName();
    options.unattended = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");

    tProgram program(options);
    // Queued: the step that asked finishes first.
    QObject::connect(
        &program, &tProgram::quitRequested, &app, [&program] { QCoreApplication::exit(program.ExitCode()); },
        Qt::QueuedConnection);
    int exitCode = 0;
    if (!program.Create(exitCode)) return exitCode;
    tExitSignals exitSignals([&program] { program.Exit(); });
    // The desktop's session is ending.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &program, [&program] { program.Exit(); });
    program.Start();
    return program.QuitRequested() ? program.ExitCode() : app.exec();
}
