// Drawing messages into a conversation view: one more message at the end
// of a long conversation, and the costliest single message a peer can send.
// Each figure is the time from the append to the view painted again.
#include "messaging/ConversationView.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageText.h"
#include "support/BenchSupport.h"
#include "support/ColouredPictures.h"

#include <QApplication>
#include <algorithm>
#include <ctime>
#include <vector>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

// One fixed date and time for every message, so each heading has the same text and width in every
// run.
const QDateTime kWhen(QDate(2024, 5, 6), QTime(12, 0, 0));

double ThreadCpuMs()
{
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so time spent waiting
    // while other processes run is left out.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds are combined into milliseconds; for example, 2 s and 500,000 ns give
    // 2000.5 ms.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One wall sample and one cpu sample are pushed together on each call to AppendAndPaint, so the
// two vectors stay the same length.
struct tTimes {
    std::vector<double> wall, cpu;
};

// Appends the message and paints the view; the machine is shared, so the
// main thread's processor time is kept beside the wall time.
void AppendAndPaint(TConversationView& view, tHeadingKind kind, const QByteArray& text, const tSmileyCodes& smileys,
                    tTimes& times)
{
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuMs();
    AppendMessage(view.Items(), kind, QStringLiteral("Иван Петров"), kWhen, text, smileys);
    view.ScrollToEnd();
    // repaint paints at once, unlike update, so the paint's cost falls inside the timed span;
    // processEvents then runs whatever the append and the scroll posted.
    view.viewport()->repaint();
    QApplication::processEvents();
    times.wall.push_back(clock.nsecsElapsed() / 1e6);
    times.cpu.push_back(ThreadCpuMs() - cpu);
}

QByteArray Typical(int i)
{
    // The day cycles through 1 to 28 (i = 30 gives 3), while the address carries i itself, so no
    // two messages in a run are identical.
    QByteArray text = "Добрый день! Посмотрите, пожалуйста, отчёт за " + QByteArray::number(i % 28 + 1) +
                      " число:\x1f\x02http://intranet/reports/" + QByteArray::number(i) + "\x02 \x01:)\x01";
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform so the bench runs without a display; a value that is
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::tColouredPictures pictures;
    tSmileyCodes smileys;
    // These two codes are the ones the ordinary messages and the hostile units below use.
    smileys.Set(101, ":)");
    smileys.Set(102, "ab");

    {
        TConversationView view(pictures, nullptr);
        // A fixed small size, so every view lays out its text at the same width.
        view.resize(341, 153);
        view.show();
        QElapsedTimer fill;
        fill.start();
        // The fill figure covers the 10,000 appends plus one scroll and one repaint, in whole
        // milliseconds.
        for (int i = 0; i < 10000; ++i)
            AppendMessage(view.Items(), i % 2 ? tHeadingKind::Own : tHeadingKind::Contact, QStringLiteral("Иван"),
                          kWhen, Typical(i), smileys);
        view.ScrollToEnd();
        view.viewport()->repaint();
        Report("filling a view with 10,000 messages", fill.elapsed(), "ms");
        tTimes times;
        // The 500 timed appends go on top of the filled view, so it grows from 10,000 to 10,500
        // messages.
        for (int i = 0; i < 500; ++i) AppendAndPaint(view, tHeadingKind::Contact, Typical(i), smileys, times);
        Report("one message appended to a view of 10,000: p50", Percentile(times.wall, 0.5), "ms");
        Report("one message appended to a view of 10,000: p99", Percentile(times.wall, 0.99), "ms");
        Report("  processor time of the main thread: p50", Percentile(times.cpu, 0.5), "ms");
        Report("  processor time of the main thread: p99", Percentile(times.cpu, 0.99), "ms");
        Report("  bound", 5, "ms");
    }

    // Every way to fill the longest text that fits a line with items.
    struct tHostile {
        const char* what;
        QByteArray unit;
    };
    const std::vector<tHostile> hostile = {
        {"2,293 smileys",
         "\x01"
         "ab\x01"},
        {"3,058 smileys", "\x01:)"},  // with the next unit's first byte closing each
        {"2,293 links",
         "\x02"
         "ab\x02"},
        {"3,058 one-letter links",
         "\x02"
         "a\x02"},
        {"2,293 unknown smiley codes",
         "\x01"
         "zz\x01"},
        {"9,174 line breaks", "\x1f"},
        {"4,587 one-letter lines", "a\x1f"},
        {"9,174 letters, no blank", "a"},
    };
    double worst = 0, worstCpu = 0;
    for (const tHostile& h : hostile) {
        // The unit is repeated until the text runs past the limit, then cut to exactly
        // kMaxMessageTextBytes; for example, a limit of 10 with a 3-byte unit gives 10/3+1 = 4
        // copies, 12 bytes, cut to 10, so the last unit can be partial.
        const QByteArray text = h.unit.repeated(kMaxMessageTextBytes / h.unit.size() + 1).left(kMaxMessageTextBytes);
        tTimes times;
        // Each of the five samples uses a fresh view holding 20 ordinary messages, so no sample
        // pays for an earlier hostile message still in the view.
        for (int run = 0; run < 5; ++run) {
            TConversationView view(pictures, nullptr);
            view.resize(341, 153);
            view.show();
            for (int i = 0; i < 20; ++i)
                AppendMessage(view.Items(), tHeadingKind::Own, "me", kWhen, Typical(i), smileys);
            AppendAndPaint(view, tHeadingKind::Contact, text, smileys, times);
        }
        // The median of the five samples is used for each kind, and worst and worstCpu keep the
        // largest median across all the kinds.
        const double wall = Percentile(times.wall, 0.5), cpu = Percentile(times.cpu, 0.5);
        worst = std::max(worst, wall);
        worstCpu = std::max(worstCpu, cpu);
        Report((QByteArray("hostile message, ") + h.what + ": median of 5").constData(), wall, "ms");
        Report("  processor time of the main thread", cpu, "ms");
    }
    Report("the worst hostile single message", worst, "ms");
    Report("  processor time of the main thread", worstCpu, "ms");
    // The bound is only printed: the run returns 0 whatever the figures are.
    Report("  bound", 150, "ms");
    return 0;
}
