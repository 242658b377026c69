/*
 * Appends time-stamped lines, converted by ToCp1251 and ended with CRLF, to an error file or a
 * trace file. When an error line cannot be written, the user is told through a service sink. File
 * appends share one mutex and the sink has its own, so any thread may log.
 */
#include "app/ErrorLog.h"

#include "base/Clock.h"
#include "base/Cp1251.h"
#include "base/RegularFile.h"

#include <QFile>

namespace kestrava {

tErrorLog::tErrorLog(const tClock& clock, QString errorFile, QString traceFile)
    : clock_(clock), errorFile_(std::move(errorFile)), traceFile_(std::move(traceFile))
{
}

void tErrorLog::SetServiceSink(tServiceSink sink)
{
    std::lock_guard lock(sinkMutex_);
    sink_ = std::move(sink);
}

QString tErrorLog::Stamp(const QDateTime& when)
{
    // The day has no leading zero, while the month, hour, minute and second always have two
    // digits.
    return when.toString(QStringLiteral("d/MM/yyyy HH:mm:ss"));
}

bool tErrorLog::Append(const QString& path, const QString& line)
{
    std::lock_guard lock(fileMutex_);
    // Opening a pipe or a device for writing could block for ever.
    QFile file(path);
    // Only a regular file is opened; anything else counts as a failed write.
    if (OpenRegularFile(file, QIODevice::WriteOnly | QIODevice::Append) != tFileCheck::Regular) return false;
    const QByteArray bytes = ToCp1251(line) + "\r\n";
    // A short write or a failed flush also returns false.
    return file.write(bytes) == bytes.size() && file.flush();
}

void tErrorLog::Post(const QString& text)
{
    std::lock_guard lock(sinkMutex_);
    if (sink_) sink_(text);
}

void tErrorLog::ErrorLog(int number)
{
    const QString line = Stamp(clock_.Now()) + QStringLiteral(" #") + QString::number(number);
    // The user hears of an error only when its line could not be written; on a developer's
    // workstation they hear of it every time as well.
    if (!Append(errorFile_, line)) Post(QStringLiteral("Сообщите программисту об ошибке №") + QString::number(number));
    if (developer_) Post(QStringLiteral("Ошибка №") + QString::number(number));
}

void tErrorLog::TraceLog(const QString& text)
{
    // While tracing is off, trace lines are dropped without notice; a trace append that fails is
    // ignored.
    if (!traceEnabled_) return;
    Append(traceFile_, Stamp(clock_.Now()) + u' ' + text);
}

}  // namespace kestrava
