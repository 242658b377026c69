#pragma once
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

namespace kestrava {

class tClock;

// Numbered errors of the program's own machinery go to the user's ".err"
// file; the user only hears of them when the file cannot be written. The
// trace of the departure steps goes to ".log" when tracing is on.
// Safe to call from any thread: appends are serialised.
class tErrorLog {
public:
    // Delivers a service message to the user; called from any thread, it must
    // bring the message to the main thread itself.
    using tServiceSink = std::function<void(const QString& text)>;

    tErrorLog(const tClock& clock, QString errorFile, QString traceFile);

    void SetServiceSink(tServiceSink sink);
    void SetTraceEnabled(bool on) { traceEnabled_ = on; }
    // On the developer's workstation every error is also shown.
    void SetDeveloperWorkstation(bool on) { developer_ = on; }

    void ErrorLog(int number);
    void TraceLog(const QString& text);

    // "d/mm/yyyy hh:mm:ss", the hour 24-hour with two digits: the date and
    // long time that start every line of both files.
    static QString Stamp(const QDateTime& when);

private:
    bool Append(const QString& path, const QString& line);
    void Post(const QString& text);

    const tClock& clock_;
    const QString errorFile_;
    const QString traceFile_;
    std::mutex fileMutex_;
    std::mutex sinkMutex_;
    tServiceSink sink_;
    std::atomic<bool> traceEnabled_{false};
    std::atomic<bool> developer_{false};
};

}  // namespace kestrava
