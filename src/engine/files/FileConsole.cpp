/*
 * Bridges the file transfers to a line console in both directions. The constructor turns each
 * transfer signal into one printed event line. Command parses a typed line into a call on
 * tFileTransfers. Every line goes out through the print callback given at construction. Names from
 * the wire arrive in Windows-1251 and are converted before ConsoleEscape. Transfers prints a
 * snapshot of both directions and closes it with a line reading end.
 */
#include "files/FileConsole.h"

#include "base/ConsoleEscape.h"
#include "base/Cp1251.h"
#include "files/FileTransfers.h"

#include <QStringList>

namespace kestrava {

tFileConsole::tFileConsole(tFileTransfers& files, tPrint print, QObject* parent)
    : QObject(parent), files_(files), print_(std::move(print))
{
    connect(&files_, &tFileTransfers::offerReceived, this,
            [this](int32_t uid, int count, qint64 total, const QByteArray& name) {
                // The offered name arrives in Windows-1251; it is converted before escaping, like
                // every free-text field printed here.
                print_(QStringLiteral("file-offer %1 %2 %3 %4")
                           .arg(uid)
                           .arg(count)
                           .arg(total)
                           .arg(ConsoleEscape(FromCp1251(name))));
            });
    connect(&files_, &tFileTransfers::sendStateChanged, this, [this](int32_t uid, tSendState state) {
        print_(QStringLiteral("send-state %1 %2").arg(uid).arg(QLatin1String(StateWord(state))));
    });
    connect(&files_, &tFileTransfers::receiveStateChanged, this, [this](int32_t uid, tReceiveState state) {
        print_(QStringLiteral("receive-state %1 %2").arg(uid).arg(QLatin1String(StateWord(state))));
    });
    connect(&files_, &tFileTransfers::progressChanged, this, [this](bool sending, int32_t uid, int percent) {
        print_(QStringLiteral("progress %1 %2 %3")
                   .arg(sending ? QLatin1String("send") : QLatin1String("receive"))
                   .arg(uid)
                   .arg(percent));
    });
    connect(&files_, &tFileTransfers::fileReceived, this,
            [this](int32_t uid, qint64 size, quint32 crc, bool crcOk, const QString& path) {
                print_(QStringLiteral("file-received %1 %2 %3 %4 %5")
                           .arg(uid)
                           .arg(size)
                           .arg(crc)
                           .arg(crcOk ? QLatin1String("ok") : QLatin1String("bad"), ConsoleEscape(path)));
            });
    connect(&files_, &tFileTransfers::fileRefused, this, [this](const QByteArray& address, const QByteArray& reason) {
        print_(QStringLiteral("file-refused %1 %2")
                   .arg(QString::fromLatin1(address), ConsoleEscape(QString::fromLatin1(reason))));
    });
    connect(&files_, &tFileTransfers::openFolderRequested, this,
            [this](const QString& folder, bool) { print_(QStringLiteral("open-folder ") + ConsoleEscape(folder)); });
}

bool tFileConsole::Command(const QString& line)
{
    // SkipEmptyParts lets runs of blanks separate words; an empty or blank line is not a command.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return false;
    const QString verb = words[0].toLower();
    auto error = [this](const QString& text) { print_(QStringLiteral("error ") + text); };

    if (verb == QLatin1String("offer")) {
        bool ok = false;
        // The command needs at least one path word after the UID. With two words or fewer, or a
        // UID that is not a number, ok stays false and the usage line is printed.
        const int32_t uid = words.size() > 2 ? words[1].toInt(&ok) : 0;
        if (!ok) {
            error(QStringLiteral("offer UID PATH|PATH..."));
            return true;
        }
        // The paths come from the raw line, not from words, so a path holding a space survives;
        // only '|' separates paths. For example, "offer 7 /a b.txt|/c" offers "/a b.txt" and "/c".
        const QStringList paths = line.section(u' ', 2, -1, QString::SectionSkipEmpty).split(u'|', Qt::SkipEmptyParts);
        const QString refusal = files_.OfferFiles(uid, paths);
        if (!refusal.isEmpty())
            error(QStringLiteral("offer: ") +
                  ConsoleEscape(QString(refusal).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    } else if (verb == QLatin1String("accept") && words.size() <= 2) {
        // Left unset when no word is given, so AcceptFiles makes the sub-folder choice.
        std::optional<bool> subfolder;
        if (words.size() == 2) {
            if (words[1] != QLatin1String("sub") && words[1] != QLatin1String("nosub")) {
                error(QStringLiteral("accept [sub|nosub]"));
                return true;
            }
            subfolder = words[1] == QLatin1String("sub");
        }
        // An accept with no waiting offer prints an error instead of reaching AcceptFiles.
        if (files_.Receiving().state != tReceiveState::Waiting)
            error(QStringLiteral("accept: no offer is waiting"));
        else
            files_.AcceptFiles(subfolder);
    } else if (verb == QLatin1String("cancel-receive") && words.size() == 1) {
        files_.CancelReception();
    } else if (verb == QLatin1String("cancel-send") && words.size() == 1) {
        files_.CancelSending();
    } else if (verb == QLatin1String("transfers") && words.size() == 1) {
        Transfers();
    } else {
        // False means the line is none of these commands; a usage error on a known command still
        // returns true.
        return false;
    }
    return true;
}

void tFileConsole::Transfers()
{
    const tSendingStatus send = files_.Sending();
    // COUNT is the number of files in the sending; TOTAL comes last.
    print_(QStringLiteral("transfer send %1 %2 %3 %4 %5")
               .arg(send.uid)
               .arg(QLatin1String(StateWord(send.state)))
               .arg(send.percent)
               .arg(qsizetype(send.files.size()))
               .arg(send.total));
    const tReceptionStatus receive = files_.Receiving();
    print_(QStringLiteral("transfer receive %1 %2 %3 %4/%5 %6/%7 %8")
               .arg(receive.uid)
               .arg(QLatin1String(StateWord(receive.state)))
               .arg(receive.percent)
               .arg(receive.filesDone)
               .arg(receive.count)
               .arg(receive.received)
               .arg(receive.total)
               .arg(receive.folder.isEmpty() ? QStringLiteral("-") : ConsoleEscape(receive.folder)));
    // This line closes the two-line block.
    print_(QStringLiteral("end"));
}

}  // namespace kestrava
