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
#include "messaging/HistoryRenderer.h"
#include "messaging/SmileyCodes.h"
#include "support/ColouredPictures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#endif

#include <QElapsedTimer>
#include <QFileInfo>
#include <ctime>
#include <functional>

using namespace kestrava;
using test::tHistoryWorkspace;

namespace {

constexpr int32_t kContact = tHistoryWorkspace::kContact;
// The records the viewer renders at a time.
constexpr int THistoryPage = 50;

// Conversation-like texts of 20 to 180 bytes, Russian and Latin, some with
// line breaks and links.
QByteArray Text(int n)
{
    static const QByteArray words[] = {ToCp1251(QStringLiteral("привет")),
                                       ToCp1251(QStringLiteral("отчёт")),
                                       "deadline",
                                       ToCp1251(QStringLiteral("завтра")),
                                       "ok",
                                       ToCp1251(QStringLiteral("совещание")),
                                       "\x02http://intranet/doc\x02",
                                       ToCp1251(QStringLiteral("спасибо")),
                                       "\x1f",
                                       "2024"};
    QByteArray text;
    const int length = 20 + (n * 7919) % 160;
    for (int w = n; text.size() < length; w = w * 31 + 7) text += words[unsigned(w) % 10] + ' ';
    return text.left(length);
}

double CpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

// Wall time and processor time of the whole process (workers included) per
// run, in milliseconds: other builds may share the machine.
struct tTimed {
    double wall = 0, cpu = 0;
};

tTimed Measure(const std::function<void()>& run, int repeat = 1)
{
    QElapsedTimer timer;
    const double cpu = CpuNs();
    timer.start();
    for (int n = 0; n < repeat; ++n) run();
    return {timer.nsecsElapsed() / 1e6 / repeat, (CpuNs() - cpu) / 1e6 / repeat};
}

void Report(const char* what, const tTimed& timed)
{
    std::printf("%-58s %9.2f ms  (processor %.2f ms)\n", what, timed.wall, timed.cpu);
    std::fflush(stdout);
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
    std::vector<QByteArray> texts;
    std::vector<QDateTime> times;
    // A conversation over months: a message every 37 seconds or so.
    const QDateTime start = ws.clock.Now().addDays(-60);
    for (int k = 0; k < records; ++k) {
        texts.push_back(Text(k));
        times.push_back(start.addSecs(37 * k));
    }
    tTimed add;
    double writeMs = 0;
    for (int n = 0; n < records; n += int(tHistory::kMaxQueued)) {
        const int end = std::min<int>(records, n + int(tHistory::kMaxQueued));
        const tTimed part = Measure([&] {
            for (int k = n; k < end; ++k)
                history.AddHistoryEntry(k % 3 ? tHistoryKind::Contact : tHistoryKind::Own, kContact, texts[k],
                                        times[k]);
        });
        add.wall += part.wall * 1000 / records;
        add.cpu += part.cpu * 1000 / records;
        writeMs += Measure([&] { history.FlushNow(); }).wall;
    }
    std::printf("%-58s %9.2f us  (processor %.2f us)\n", "AddHistoryEntry, one record", add.wall, add.cpu);
    bench::Report("writing queued records", records / (writeMs / 1000), "records/s");
    bench::Report("history file", QFileInfo(ws.File(kContact)).size() / 1e6, "MB");

    // A burst of 20,000 records for one file (another contact's history)
    // goes to the disk in one append with one flush.
    for (int k = 0; k < 20000; ++k)
        history.AddHistoryEntry(tHistoryKind::Contact, tHistoryWorkspace::kOtherContact, texts[k]);
    const int64_t syncs = history.SyncCount();
    Report("20,000 queued records of one file, written and flushed", Measure([&] { history.FlushNow(); }));
    bench::Report("  flushes (fdatasync) for them", double(history.SyncCount() - syncs), "");

    Report("message window, last 4 records (mode 1)",
           Measure([&] { history.ReadHistory(kContact, tHistoryMode::MessageWindow, 4); }, 100));
    Report("last 20 records (mode 3)", Measure([&] { history.ReadHistory(kContact, tHistoryMode::Last20); }, 100));
    Report("every record deciphered (mode 0, for reference)",
           Measure([&] { history.ReadHistory(kContact, tHistoryMode::All); }));

    {
        tHistoryBrowser browser(history);
        auto firstScreen = [&] {
            browser.Load(kContact, tHistoryMode::All);
            browser.Records(browser.Count() - THistoryPage, THistoryPage);
        };
        Report("viewer engine: index and last page, first time", Measure(firstScreen));
        Report("viewer engine: index and last page, again", Measure(firstScreen));
        const tHeadingName name = [](const tHistoryRecord& r) {
            return r.own ? QStringLiteral("Я") : QStringLiteral("Вася");
        };
        Report("save as text",
               Measure([&] { SaveHistoryText(browser, name, ws.dir.filePath(QStringLiteral("h.txt"))); }));
        Report("save as RTF",
               Measure([&] { SaveHistoryRtf(browser, name, ws.dir.filePath(QStringLiteral("h.rtf"))); }));

        // Search for a word that is not there: every record is looked at.
        auto search = [&](const QByteArray& word, bool matchCase) {
            bool done = false;
            browser.Find({word, false, matchCase, false}, {browser.Count(), 0}, [&](const tFindHit&) { done = true; });
            test::WaitFor([&] { return done; }, 60000);
        };
        Report("first search (deciphers every text on the worker)", Measure([&] { search("absent", false); }));
        Report("later search, any case", Measure([&] { search("elsewhere", false); }, 5));
        Report("later search, matching case", Measure([&] { search("nowhere", true); }, 5));
    }

#ifdef KESTRAVA_BENCH_GUI
    THistoryForm form(history, ws.frontend);
    // Drawn as the program draws it: the conversation views' renderer.
    test::tColouredPictures pictures;
    const tSmileyCodes smileys;
    UseMessageRenderer(form, pictures, smileys);
    form.SetContacts({{true, 0, QStringLiteral("Бухгалтерия"), tStatusesOnline::Offline},
                      {false, kContact, QStringLiteral("Вася Пупкин"), tStatusesOnline::Online},
                      {false, tHistoryWorkspace::kOtherContact, QStringLiteral("Петя"), tStatusesOnline::Offline}});
    form.SetNames(QStringLiteral("Я"), QStringLiteral("Kestrava"));
    form.Prepare(kContact);
    form.show();
    QApplication::processEvents();
    Report("viewer window: whole history, first screen", Measure([&] {
               form.LoadHistory(kContact, tHistoryMode::All);
               QApplication::processEvents();
           }));
    Report("viewer window: one more page while scrolling", Measure([&] { form.PrependPage(); }));
    form.SearchText_Edit->setText(QStringLiteral("совещание"));
    form.LoadHistory(kContact, tHistoryMode::All);
    bool found = false;
    QObject::connect(&form, &THistoryForm::searchFinished, [&found](bool) { found = true; });
    Report("viewer window: search and select", Measure([&] {
               found = false;
               form.FindWordButtonClick();
               test::WaitFor([&found] { return found; }, 60000);
           }));
    if (!screenshot.isEmpty()) {
        QApplication::processEvents();
        form.grab().save(screenshot);
        std::printf("screenshot saved to %s\n", qPrintable(screenshot));
    }
#endif
    return 0;
}
