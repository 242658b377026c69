// The history store on a history of 100,000 records (about 11 MB): queueing
// and flushing, the message window's last records, the viewer's first
// screen, search and saving.
//
//   bench_history [--records N] [--screenshot FILE.png]
//
// With --screenshot the viewer is shown on the whole history and its picture
// saved (run it under xvfb-run to see the real window).
#include "base/Cp1251.h"
#include "messaging/HistoryBrowser.h"
#include "messaging/HistoryExport.h"
#include "support/BenchSupport.h"
#include "support/HistoryWorkspace.h"

#ifdef KESTRAVA_BENCH_GUI
#include "messaging/HistoryForm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextBrowser>
#endif

#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>

using namespace kestrava;
using bench::Report;
using test::tHistoryWorkspace;

namespace {

constexpr int32_t kContact = tHistoryWorkspace::kContact;

// Conversation-like texts of 20 to 180 bytes, Russian and Latin, some with
// line breaks and links.
QByteArray Text(int n)
{
    static const QByteArray words[] = {ToCp1251(QStringLiteral("привет")), ToCp1251(QStringLiteral("отчёт")),
                                       "deadline", ToCp1251(QStringLiteral("завтра")), "ok",
                                       ToCp1251(QStringLiteral("совещание")), "\x02http://intranet/doc\x02",
                                       ToCp1251(QStringLiteral("спасибо")), "\x1f", "2024"};
    QByteArray text;
    const int length = 20 + (n * 7919) % 160;
    for (int w = n; text.size() < length; w = w * 31 + 7) text += words[unsigned(w) % 10] + ' ';
    return text.left(length);
}

double Millis(const std::function<void()>& run, int repeat = 1)
{
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < repeat; ++n) run();
    return timer.nsecsElapsed() / 1e6 / repeat;
}

}  // namespace

int main(int argc, char** argv)
{
    int records = 100000;
    QString screenshot;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--records") == 0) records = atoi(argv[i + 1]);
        if (qstrcmp(argv[i], "--screenshot") == 0) screenshot = QString::fromLocal8Bit(argv[i + 1]);
    }
#ifdef KESTRAVA_BENCH_GUI
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif

    tHistoryWorkspace ws;
    tHistory& history = *ws.history;

    // Producers only queue: the cost of one AddHistoryEntry.
    const int queued = std::min<int>(records, int(tHistory::kMaxQueued));
    double writeMs = 0;
    const double addMs = Millis([&] {
        for (int n = 0; n < records; n += queued) {
            for (int k = n; k < std::min(records, n + queued); ++k)
                history.AddHistoryEntry(k % 2 ? tHistoryKind::Contact : tHistoryKind::Own, kContact, Text(k));
            writeMs += Millis([&] { history.FlushNow(); });
        }
    }) - writeMs;
    Report("AddHistoryEntry, one record", addMs * 1000 / records, "us");
    Report("writing queued records, per second", records / (writeMs / 1000), "records/s");
    const qint64 size = QFileInfo(ws.File(kContact)).size();
    Report("history file", size / 1e6, "MB");

    // One tick's share: how many records the 3 ms budget writes.
    for (int k = 0; k < 5000; ++k) history.AddHistoryEntry(tHistoryKind::Contact, kContact, Text(k));
    const size_t before = history.QueueLength();
    const double tickMs = Millis([&] { history.FlushHistoryStep(); });
    Report("one flush tick: records written", double(before - history.QueueLength()), "records");
    Report("one flush tick: time", tickMs, "ms");
    history.FlushNow();

    Report("message window, last 4 records (mode 1)",
           Millis([&] { history.ReadHistory(kContact, tHistoryMode::MessageWindow, 4); }, 100), "ms");
    Report("last 20 records (mode 3)", Millis([&] { history.ReadHistory(kContact, tHistoryMode::Last20); }, 100),
           "ms");
    Report("every record deciphered (mode 0, reference)",
           Millis([&] { history.ReadHistory(kContact, tHistoryMode::All); }), "ms");

    {
        tHistoryBrowser browser(history);
        Report("viewer engine: index and last page, first time", Millis([&] {
                   browser.Load(kContact, tHistoryMode::All);
                   browser.Records(browser.Count() - 50, 50);
               }),
               "ms");
        Report("viewer engine: index and last page, again", Millis([&] {
                   browser.Load(kContact, tHistoryMode::All);
                   browser.Records(browser.Count() - 50, 50);
               }),
               "ms");
        const tHeadingName name = [](const tHistoryRecord& r) { return r.own ? QStringLiteral("Я") : QStringLiteral("Вася"); };
        Report("save as text", Millis([&] { SaveHistoryText(browser, name, ws.dir.filePath(QStringLiteral("h.txt"))); }),
               "ms");
        Report("save as RTF", Millis([&] { SaveHistoryRtf(browser, name, ws.dir.filePath(QStringLiteral("h.rtf"))); }),
               "ms");

        // Search for a word that is not there: every record is looked at.
        auto search = [&](const QByteArray& word, bool matchCase) {
            bool done = false;
            browser.Find({word, false, matchCase, false}, {browser.Count(), 0}, [&](const tFindHit&) { done = true; });
            test::WaitFor([&] { return done; }, 60000);
        };
        Report("first search (deciphers every text on the worker)", Millis([&] { search("absent", false); }), "ms");
        Report("later search, any case", Millis([&] { search("elsewhere", false); }, 5), "ms");
        Report("later search, matching case", Millis([&] { search("nowhere", true); }, 5), "ms");
    }

#ifdef KESTRAVA_BENCH_GUI
    THistoryForm form(history, ws.frontend);
    form.SetContacts({{true, 0, QStringLiteral("Бухгалтерия"), tStatusesOnline::Offline},
                      {false, kContact, QStringLiteral("Вася Пупкин"), tStatusesOnline::Online},
                      {false, tHistoryWorkspace::kOtherContact, QStringLiteral("Петя"), tStatusesOnline::Offline}});
    form.SetNames(QStringLiteral("Я"), QStringLiteral("Kestrava"));
    form.Prepare(kContact);
    form.show();
    QApplication::processEvents();
    Report("viewer window: whole history, first screen", Millis([&] {
               form.LoadHistory(kContact, tHistoryMode::All);
               QApplication::processEvents();
           }),
           "ms");
    Report("viewer window: one more page while scrolling", Millis([&] { form.PrependPage(); }), "ms");
    form.SearchText_Edit->setText(QStringLiteral("совещание"));
    form.LoadHistory(kContact, tHistoryMode::All);
    Report("viewer window: search and select", Millis([&] {
               QSignalSpy finished(&form, &THistoryForm::searchFinished);
               form.FindWordButtonClick();
               finished.wait(60000);
           }),
           "ms");
    if (!screenshot.isEmpty()) {
        QApplication::processEvents();
        form.grab().save(screenshot);
        std::printf("screenshot saved to %s\n", qPrintable(screenshot));
    }
#endif
    return 0;
}
