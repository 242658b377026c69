// The administrator's tool for the users of a workstation: lists them,
// registers one, changes a password, and on a first run registers the
// account's own user so that the program logs in by itself.
#include "app/Folders.h"
#include "app/Language.h"
#include "base/Cp1251.h"
#include "base/SystemRandom.h"
#include "session/AccountName.h"
#include "session/Accounts.h"
#include "session/Administrator.h"
#include "session/UserList.h"

#include <termios.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

using namespace kestrava;

namespace {

// 0 for success; 1 when the request is refused (rights, unknown user, account or folder errors); 2
// when the command line itself is wrong.
enum tExit { kOk = 0, kRefused = 1, kUsage = 2 };

// Results that a caller reads (a UID, a message, list rows) go to standard output as UTF-8.
void Out(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

// Account messages can span lines with CRLF; these are joined with spaces so every fault is one
// stderr line. The code is returned so that callers can write "return Fail(...)".
int Fail(const QString& text, int code = kRefused)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::fputs((QStringLiteral("kestrava-user: ") + shown + u'\n').toUtf8().constData(), stderr);
    return code;
}

// One line of standard input; on a terminal the prompt is shown and the
// typing is not echoed.
std::optional<QString> ReadSecret(const QString& prompt)
{
    // On a terminal a prompt is shown and echo is turned off. Piped input is read as a plain line
    // with no prompt.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt.toUtf8().constData(), stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only ECHO is cleared, on a copy; the saved settings are put back after the read even
        // when getline fails.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed, so the newline is written here.
        std::fputs("\n", stderr);
    }
    // End of input with nothing read gives nullopt.
    if (!read) return std::nullopt;
    // Lines ending in CRLF lose the CR, so "secret\r" becomes "secret".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

// The new password, given or typed twice.
std::optional<QString> NewPassword(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // A password given with --password is taken as it is, empty included, with no prompt and no
    // confirmation.
    if (parser.isSet(option)) return parser.value(option);
    const auto first = ReadSecret(QStringLiteral("Новый пароль: "));
    if (!first) return std::nullopt;
    // Piped input gives the password once; there is nothing to confirm against.
    if (!::isatty(STDIN_FILENO)) return first;
    const auto second = ReadSecret(QStringLiteral("Подтверждение нового пароля: "));
    // End of input or a mismatch both give nullopt, which the caller reports as a mismatch.
    if (!second || *second != *first) return std::nullopt;
    return first;
}

std::optional<bool> ParseSex(const QString& text)
{
    // true means male. Only lower-case "m" and "f" are accepted.
    if (text == QLatin1String("m")) return true;
    if (text == QLatin1String("f")) return false;
    return std::nullopt;
}

// The default group of the shipped Russian texts, as a new user's first.
QString DefaultGroup(const tFolders& folders)
{
    // GeneralGroup from the MainForm section of Russian.ini. If that text comes back empty,
    // "General" is used.
    const QString group = ReadLanguageSection(folders.LanguageFile(QStringLiteral("Russian.ini")), "MainForm")
                              .Text("MainForm", "GeneralGroup");
    return group.isEmpty() ? QStringLiteral("General") : group;
}

int List(const tFolders& folders)
{
    // Listing changes nothing: no data folder or key file is created.
    const std::vector<tRegistration> users = LoadUserList(folders, ReadMachineKey(folders.MachineKeyFile()));
    // The UID marked as the last one to log in, so that its row gets the extra "last" column.
    const int32_t last = ReadLastUserMarker(folders);
    for (const tRegistration& user : users) {
        // One tab-separated row per user: UID, name, group, m/f, ask/no-ask. Names are stored in
        // CP1251 and decoded for printing.
        QStringList columns{QString::number(user.uid), FromCp1251(user.nickName), FromCp1251(user.groupName),
                            user.isMale ? QStringLiteral("m") : QStringLiteral("f"),
                            user.noAskPassword ? QStringLiteral("no-ask") : QStringLiteral("ask")};
        if (user.uid == last) columns << QStringLiteral("last");
        Out(columns.join(u'\t'));
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrava-user"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRAVA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Пользователи рабочей станции Kestrava.\n"
                       "  list                                   список пользователей\n"
                       "  add --name N --group G --sex m|f [--password P] [--no-ask]\n"
                       "                                         новый пользователь; печатает его UID\n"
                       "  passwd UID [--password P] [--current P] смена пароля\n"
                       "  ensure [--group G] [--sex m|f]         пользователь с именем учётной записи,\n"
                       "                                         когда ни одного нет"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, add, passwd или ensure"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Папка данных."), QStringLiteral("dir"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Имя пользователя."),
                                        QStringLiteral("name"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("Группа."), QStringLiteral("group"));
    const QCommandLineOption sexOption(QStringLiteral("sex"), QStringLiteral("Пол: m или f."), QStringLiteral("sex"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Пароль."),
                                            QStringLiteral("password"));
    const QCommandLineOption currentOption(QStringLiteral("current"), QStringLiteral("Действующий пароль."),
                                           QStringLiteral("password"));
    const QCommandLineOption noAskOption(QStringLiteral("no-ask"), QStringLiteral("Не спрашивать пароль на старте."));
    parser.addOptions({dataOption, nameOption, groupOption, sexOption, passwordOption, currentOption, noAskOption});
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    // value(0) is empty when no command is given, which falls through to the usage failure at the
    // end.
    const QString command = arguments.value(0);
    tFolders folders;
    try {
        folders = parser.isSet(dataOption) ? tFolders(QCoreApplication::applicationDirPath(), parser.value(dataOption))
                                           : tFolders::ForWorkstation(QCoreApplication::applicationDirPath());
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
    // "list" is handled before tAccounts is opened. Extra arguments, as in "list x", fall through
    // to the usage failure.
    if (command == QLatin1String("list") && arguments.size() == 1) return List(folders);

    tSystemRandom random;
    // Reports the open error itself, so callers only return kRefused.
    auto open = [&]() -> std::optional<tAccounts> {
        QString error;
        auto accounts = tAccounts::Open(folders, random, &error);
        if (!accounts) Fail(error);
        return accounts;
    };

    if (command == QLatin1String("add") && arguments.size() == 1) {
        if (!parser.isSet(nameOption) || !parser.isSet(groupOption) || !parser.isSet(sexOption))
            return Fail(QStringLiteral("add требует --name, --group и --sex"), kUsage);
        const auto male = ParseSex(parser.value(sexOption));
        if (!male) return Fail(QStringLiteral("--sex: m или f"), kUsage);
        // Rights are checked after the arguments, so usage faults are reported first whatever the
        // rights.
        if (!IsAdministrator()) return Fail(QStringLiteral("Требуются права администратора!"));
        auto accounts = open();
        if (!accounts) return kRefused;
        // Empty when --password is missing. The same value goes in as the confirmation, so the two
        // always match.
        const QString password = parser.value(passwordOption);
        const tAccountResult result = accounts->Register({.nickName = parser.value(nameOption),
                                                          .password = password,
                                                          .confirmation = password,
                                                          .groupName = parser.value(groupOption),
                                                          .isMale = male},
                                                         parser.isSet(noAskOption));
        if (!result.ok) return Fail(result.message);
        Out(QString::number(result.user.uid));
        return kOk;
    }

    if (command == QLatin1String("passwd") && arguments.size() == 2) {
        bool number = false;
        // Only non-numbers are rejected here; an unknown number fails below at FindUser with code
        // 1.
        const int32_t uid = arguments[1].toInt(&number);
        if (!number) return Fail(QStringLiteral("UID — восемь цифр"), kUsage);
        auto accounts = open();
        if (!accounts) return kRefused;
        const std::vector<tRegistration> users = accounts->LoadUserList();
        const int index = FindUser(users, uid);
        if (index < 0) return Fail(QStringLiteral("Нет пользователя ") + arguments[1]);
        const tRegistration& user = users[size_t(index)];
        // An administrator sets a password; anyone else proves the old one.
        std::optional<QString> current;
        // The current password is demanded only from a non-administrator whose stored password is
        // not empty; every other case takes the SetPassword branch.
        if (!IsAdministrator() && !user.password.isEmpty()) {
            // --current wins over a prompt.
            current = parser.isSet(currentOption) ? std::optional(parser.value(currentOption))
                                                  : ReadSecret(QStringLiteral("Действующий пароль: "));
            if (!current) return Fail(QStringLiteral("Действующий пароль не введён"));
        }
        // Read after the current password, so terminal prompts come in that order.
        const auto fresh = NewPassword(parser, passwordOption);
        if (!fresh) return Fail(QStringLiteral("Новый и подтверждающий пароли не совпадают!"));
        // Both calls keep the user's own noAskPassword flag unchanged.
        const tAccountResult result = current
                                          ? accounts->ChangePassword(user, *current, *fresh, *fresh, user.noAskPassword)
                                          : accounts->SetPassword(user, *fresh, *fresh, user.noAskPassword);
        if (!result.ok) return Fail(result.message);
        Out(result.message);
        return kOk;
    }

    if (command == QLatin1String("ensure") && arguments.size() == 1) {
        const auto male = ParseSex(parser.isSet(sexOption) ? parser.value(sexOption) : QStringLiteral("m"));
        if (!male) return Fail(QStringLiteral("--sex: m или f"), kUsage);
        auto accounts = open();
        if (!accounts) return kRefused;
        // Succeeds without doing anything when any user exists, so it can be run on every start.
        if (!accounts->LoadUserList().empty()) return kOk;
        QString name = AccountFullName();
        if (name.isEmpty()) name = QStringLiteral("Пользователь");
        const QString group = parser.isSet(groupOption) ? parser.value(groupOption) : DefaultGroup(folders);
        // Registered with no password and with no-ask set.
        const tAccountResult result = accounts->Register({.nickName = name, .groupName = group, .isMale = male}, true);
        if (!result.ok) return Fail(result.message);
        Out(QString::number(result.user.uid));
        return kOk;
    }

    // Reached by any other command, and by a known command with the wrong number of arguments.
    return Fail(QStringLiteral("команда: list, add, passwd или ensure (см. --help)"), kUsage);
}
