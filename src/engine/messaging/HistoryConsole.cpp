/*
 * Runs the headless peer's history commands by checking the arguments, reading one file through
 * tHistory::ReadHistory and printing each record on its own line. Every reply is a list of lines,
 * and any argument error gives a single line.
 */
#include "messaging/HistoryConsole.h"

#include "base/Base64.h"
#include "messaging/History.h"

namespace kestrava {

namespace {

QStringList Error(const QString& text)
{
    return {QStringLiteral("error ") + text};
}

}  // namespace

QStringList HistoryCommand(tHistory& history, const QStringList& arguments)
{
    const QString usage = QStringLiteral("usage: history NUMBER|multi|service MODE [K]");
    // Only NUMBER MODE or NUMBER MODE K is accepted, so two or three arguments.
    if (arguments.size() < 2 || arguments.size() > 3) return Error(usage);

    int32_t number = 0;
    if (arguments[0] == QLatin1String("multi")) {
        number = MultiHistoryNumber;
    } else if (arguments[0] == QLatin1String("service")) {
        number = ServiceHistoryNumber;
    } else {
        bool ok = false;
        number = arguments[0].toInt(&ok);
        // A plain number must parse completely and pass IsContactUid; "multi" and "service" are
        // the only names allowed.
        if (!ok || !IsContactUid(number)) return Error(QStringLiteral("not a contact UID: ") + arguments[0]);
    }

    bool ok = false;
    const int mode = arguments[1].toInt(&ok);
    if (!ok || mode < 0 || mode > 3) return Error(QStringLiteral("MODE is 0, 1, 2 or 3"));
    // The default of 4 records is used only by mode 1 when K is left out; the other modes ignore
    // it.
    int last = 4;
    QDateTime start;
    if (arguments.size() == 3) {
        if (mode == 1) {
            last = arguments[2].toInt(&ok);
            if (!ok) return Error(QStringLiteral("K is a number of records"));
        } else if (mode == 2) {
            start = QDateTime::fromString(arguments[2], Qt::ISODate);
            if (!start.isValid()) return Error(QStringLiteral("K is a moment YYYY-MM-DDTHH:MM:SS"));
        } else {
            return Error(usage);
        }
    }

    const tHistoryRead read = history.ReadHistory(number, tHistoryMode(mode), last, start);
    QStringList lines;
    for (const tHistoryRecord& record : read.records) {
        lines << QStringLiteral("record %1 %2 %3 %4 %5")
                     .arg(record.offset)
                     .arg(record.own ? QStringLiteral("own") : QStringLiteral("in"))
                     .arg(record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                     .arg(record.sender)
                     .arg(QString::fromLatin1(EncodeBase64(record.text)));
    }
    // A failed read reports -1, so a failure can be told apart from an empty selection, which
    // reports 0.
    const qsizetype count = read.status == tHistoryStatus::Failed ? -1 : read.records.size();
    lines << QStringLiteral("end %1").arg(count);
    return lines;
}

QStringList FlushCommand(tHistory& history)
{
    return {QStringLiteral("flushed %1").arg(history.FlushNow())};
}

}  // namespace kestrava
