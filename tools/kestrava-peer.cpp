// A headless workstation: the engine without windows, driven by commands on
// standard input and reporting events on standard output.
#include "PeerConsole.h"

#include "app/Folders.h"
#include "base/Cp1251.h"
#include "base/Random.h"
#include "net/Socket.h"
#include "session/Accounts.h"
#include "session/DataFolderSetup.h"
#include "session/Session.h"
#include "session/UserList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

using namespace kestrava;

namespace {

// Self-pipe shared by OnSignal and main. The handler writes to the write end [1], and main watches
// the read end [0] with a QSocketNotifier, so quitting happens in the event loop and not inside
// the signal handler. Both ends stay -1 until pipe() succeeds, and that is done before either
// handler is installed.
int signalPipe[2] = {-1, -1};

// Handler for SIGINT and SIGTERM. It only calls write(), which may be called from a signal
// handler, and does no Qt work; the value of the byte is never looked at.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

// Order of work: options are checked, the data folder is prepared, the user is chosen and the
// user's folders are made, then the session is built, its settings are read and overridden,
// signals are hooked, and only then does it start listening. Usage faults end with code 2 and
// data-folder faults with code 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrava-peer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRAVA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Headless Kestrava workstation"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption addressOption(QStringLiteral("address"), QStringLiteral("Own IPv4 address."),
                                           QStringLiteral("address"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Peer port (9754)."),
                                        QStringLiteral("port"), QStringLiteral("9754"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("dir"));
    const QCommandLineOption uidOption(QStringLiteral("uid"), QStringLiteral("Own UID (8 digits)."),
                                       QStringLiteral("uid"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Own user name."),
                                        QStringLiteral("name"), QStringLiteral("peer"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("Own group."), QStringLiteral("group"),
                                         QStringLiteral("Kestrava"));
    const QCommandLineOption sexOption(QStringLiteral("sex"), QStringLiteral("m or f."), QStringLiteral("sex"),
                                       QStringLiteral("m"));
    const QCommandLineOption scanOption(QStringLiteral("scan"),
                                        QStringLiteral("Scan range FIRST-LAST instead of the own /24."),
                                        QStringLiteral("range"));
    const QCommandLineOption noScanOption(QStringLiteral("no-scan"), QStringLiteral("Do not scan for peers."));
    const QCommandLineOption userOption(QStringLiteral("user"),
                                        QStringLiteral("Log in as this registered user instead of --uid/--name/..."),
                                        QStringLiteral("uid"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("The user's password."),
                                            QStringLiteral("password"));
    const QCommandLineOption historyKeyOption(
        QStringLiteral("history-key"),
        QStringLiteral("Key of the history files, in hexadecimal (with --uid; default: one made from the UID)."),
        QStringLiteral("hex"));
    const QCommandLineOption computerOption(
        QStringLiteral("computer"), QStringLiteral("Computer name (default: this host's)."), QStringLiteral("name"));
    parser.addOptions({addressOption, portOption, dataOption, uidOption, nameOption, groupOption, sexOption, scanOption,
                       noScanOption, userOption, passwordOption, historyKeyOption, computerOption});
    parser.process(app);

    auto fail = [](const QString& text) {
        std::fprintf(stderr, "kestrava-peer: %s\n", text.toUtf8().constData());
        return 2;
    };

    bool ok = false;
    // --port has the default "9754", so it always has a value. toInt fails on non-digits, and the
    // range check rejects 0 and values above 65535; for example "70000" ends with code 2.
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port <= 0 || port > 65535) return fail(QStringLiteral("bad --port"));
    const QByteArray address = parser.value(addressOption).toLatin1();
    // An empty --address is allowed and is passed on to the session as it is; a non-empty one must
    // parse as IPv4.
    if (!address.isEmpty() && !ParseIPv4(address)) return fail(QStringLiteral("bad --address"));
    tRandom random(tRandom::FreshSeed());
    // A fresh random UID is the default. --uid replaces it here, and --user replaces it again
    // further down.
    int32_t uid = random.NewId();
    if (parser.isSet(uidOption)) {
        uid = parser.value(uidOption).toInt(&ok);
        // Only 10000000..99999998 is accepted, so "1234" and 99999999 are both refused.
        if (!ok || uid < 10000000 || uid > 99999998) return fail(QStringLiteral("--uid must have eight digits"));
    }
    // Lower-cased, so "M" and "F" are accepted too.
    const QString sex = parser.value(sexOption).toLower();
    if (sex != QLatin1String("m") && sex != QLatin1String("f")) return fail(QStringLiteral("--sex is m or f"));

    tFolders folders;
    try {
        // tFolders can throw. Its message is reported like any usage fault, with code 2.
        folders = parser.isSet(dataOption) ? tFolders(QCoreApplication::applicationDirPath(), parser.value(dataOption))
                                           : tFolders::ForWorkstation(QCoreApplication::applicationDirPath());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    QByteArray historyKey;
    if (parser.isSet(historyKeyOption)) {
        const QByteArray hex = parser.value(historyKeyOption).toLatin1();
        historyKey = QByteArray::fromHex(hex);
        // toHex always yields an even count of lower-case digits, so an odd digit count, or any
        // character that fromHex skips, makes the round trip differ from the lower-cased input.
        // Empty input gives an empty key and is refused as well.
        if (historyKey.isEmpty() || historyKey.toHex() != hex.toLower())
            return fail(QStringLiteral("--history-key is an even number of hexadecimal digits"));
    }
    // As the windowed program: a data folder that cannot be used ends the
    // start with a Russian message and code 1.
    auto cannotWork = [](const QString& text) {
        std::fprintf(stderr, "kestrava-peer: %s\n", text.toUtf8().constData());
        return 1;
    };
    // The folder must be usable before the user list and the per-user folders are read from it or
    // created in it.
    if (const tDataFolderState state = PrepareDataFolder(folders); state.fault != tFolderFault::None)
        return cannotWork(FolderFaultText(folders, state));
    std::optional<tRegistration> user;
    if (parser.isSet(userOption)) {
        // --sex and --name have defaults, but isSet is true only for options given on the command
        // line, so the defaults alone never trigger this refusal.
        if (parser.isSet(uidOption) || parser.isSet(nameOption) || parser.isSet(groupOption) ||
            parser.isSet(sexOption) || parser.isSet(historyKeyOption))
            return fail(QStringLiteral("--user replaces --uid, --name, --group, --sex and --history-key"));
        const std::vector<tRegistration> users = LoadUserList(folders, ReadMachineKey(folders.MachineKeyFile()));
        // toInt gives 0 for a non-number, and that is looked up like any other UID; a negative
        // index means not found.
        const int index = FindUser(users, parser.value(userOption).toInt());
        if (index < 0) return fail(QStringLiteral("no registered user ") + parser.value(userOption));
        user = users[size_t(index)];
        // Without a start-up window the "do not ask" box is the stored flag.
        if (!LoginAllowed(*user, parser.value(passwordOption), true)) return fail(QStringLiteral("wrong password"));
        uid = user->uid;
    }
    // The folders are made for the final UID, after --user has replaced it. mkpath also succeeds
    // when a folder already exists.
    for (const QString& folder : {folders.UserFolder(uid), folders.HistoryFolder(uid), folders.ReceivedFilesFolder(uid),
                                  folders.PhotoFolder(uid)}) {
        if (!QDir().mkpath(folder))
            return cannotWork(FolderFaultText(folders, {.fault = tFolderFault::CannotCreate, .path = folder}));
    }

    // The console is declared before the session, so it is destroyed after it; the session keeps
    // pointers to it as frontend and idle source.
    tPeerConsole console;
    tSessionConfig config;
    config.folders = folders;
    config.ownAddress = address;
    config.listenAddress = address;
    config.port = uint16_t(port);
    config.frontend = &console;
    config.idleSource = &console.Idle();
    // Empty when --computer is not given.
    config.computerName = parser.value(computerOption).toLower().toLatin1();
    config.uid = uid;
    // Names from the command line are converted to CP1251. For --user they are replaced below by
    // the stored values, with no conversion.
    config.userName = ToCp1251(parser.value(nameOption));
    config.groupName = ToCp1251(parser.value(groupOption));
    config.isMale = sex == QLatin1String("m");
    // Without --history-key the key is derived from the UID by PlainHistoryKey.
    config.historyKey = historyKey.isEmpty() ? PlainHistoryKey(uid) : historyKey;
    if (user) {
        config.userName = user->nickName;
        config.groupName = user->groupName;
        config.isMale = user->isMale;
        config.historyKey = user->historyKey;
    }
    // A range given for this run is not the user's setting.
    config.writeSettings = !parser.isSet(scanOption) && !parser.isSet(noScanOption);
    // ReadSettings runs before the overrides below, so a range given on the command line wins over
    // the stored one.
    tSession session(config);
    session.ReadSettings();
    console.Attach(&session);
    tSettings& settings = session.Settings();
    if (parser.isSet(noScanOption)) {
        // No rescanning, no automatic range, and a range that ends before it starts.
        settings.ReScan = 0;
        settings.AutoScan = false;
        settings.StartIP = QStringLiteral("0.0.0.1");  // a range that ends before it starts
        settings.FinishIP = QStringLiteral("0.0.0.0");
    } else if (parser.isSet(scanOption)) {
        const QStringList range = parser.value(scanOption).split(u'-');
        if (range.size() != 2 || !ParseIPv4(range[0].toLatin1()) || !ParseIPv4(range[1].toLatin1()))
            return fail(QStringLiteral("--scan FIRST-LAST"));
        settings.AutoScan = false;
        settings.StartIP = range[0];
        settings.FinishIP = range[1];
    }

    if (::pipe(signalPipe) != 0) return fail(QStringLiteral("cannot create a pipe"));
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Ignored, so a write to a closed socket or pipe returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    // Each readable byte on the pipe asks the console to quit.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &console, [&] { console.Quit(); });

    QString error;
    // Signals are hooked before Start, so a signal arriving during or after start-up still goes
    // through the pipe.
    if (!session.Start(&error)) return fail(QStringLiteral("cannot listen on port %1: %2").arg(port).arg(error));
    // The first event line: own address, listening port, UID and the scanner's probe kind.
    tPeerConsole::Print(QStringLiteral("started %1 %2 %3 %4")
                            .arg(QString::fromLatin1(session.OwnAddress()))
                            .arg(session.ListenerPort())
                            .arg(uid)
                            .arg(QLatin1String(ProbeKindWord(session.Scanner().ProbeKind()))));
    return app.exec();
}
