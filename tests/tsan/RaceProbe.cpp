// Deliberate data races of our own on Qt's containers, for the ThreadSanitizer
// build only: two threads append to one object without a lock, then each
// reads back what is there. ThreadSanitizer must report each race, whatever
// tests/tsan.supp hides of Qt's internals; tests/tsan/expect_race.sh checks
// that it does.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 200;
constexpr int kChunk = 16;

// Appends made inside Qt (its memcpy); then the thread reads what the other
// thread appended, never its own bytes: a read of its own would take the
// place of its write in the sanitizer's memory of that byte, and the race
// could go unseen. Capacity is taken first so that no reallocation races
// too: the probe must live to report.
int Code(char c)
{
    return c;
}
int Code(QChar c)
{
    return c.unicode();
}

template <typename tText, typename tChar>
int AppendThenReadTheOthers(tText& shared, tChar mark)
{
    std::vector<qsizetype> own;
    for (int i = 0; i < kRounds; ++i) {
        own.push_back(shared.size());
        shared.append(tText(kChunk, mark));
    }
    int sum = 0;
    const auto* data = shared.constData();
    for (qsizetype at = 0; at < shared.size(); ++at) {
        const bool mine = std::any_of(own.begin(), own.end(), [at](qsizetype o) { return at >= o && at < o + kChunk; });
        if (!mine) sum += Code(data[at]);
    }
    return sum;
}

__attribute__((noinline)) int RaceOnByteArray(QByteArray& shared, char mark)
{
    return AppendThenReadTheOthers(shared, mark);
}

__attribute__((noinline)) int RaceOnString(QString& shared, char16_t mark)
{
    return AppendThenReadTheOthers(shared, QChar(mark));
}

__attribute__((noinline)) int RaceOnHash(QHash<int, int>& shared, int base)
{
    int sum = 0;
    for (int i = 0; i < kRounds; ++i) shared.insert(base + i, i);
    for (int i = 0; i < 2 * kRounds; ++i) sum += shared.value(i, 0);
    return sum;
}

template <typename tRun>
int Twice(tRun run)
{
    int first = 0, second = 0;
    std::thread a([&] { first = run(0); });
    std::thread b([&] { second = run(1); });
    a.join();
    b.join();
    return first + second;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* kind = argc == 2 ? argv[1] : "";
    int sum = -1;
    if (std::strcmp(kind, "bytearray") == 0) {
        QByteArray shared;
        shared.reserve(2 * kRounds * kChunk + 1);
        sum = Twice([&](int t) { return RaceOnByteArray(shared, char('a' + t)); });
    } else if (std::strcmp(kind, "string") == 0) {
        QString shared;
        shared.reserve(2 * kRounds * kChunk + 1);
        sum = Twice([&](int t) { return RaceOnString(shared, char16_t(u'a' + t)); });
    } else if (std::strcmp(kind, "hash") == 0) {
        QHash<int, int> shared;
        shared.reserve(4 * kRounds);
        sum = Twice([&](int t) { return RaceOnHash(shared, t * kRounds); });
    } else {
        std::fputs("usage: tsan_race_probe bytearray|string|hash\n", stderr);
        return 2;
    }
    std::printf("%d\n", sum);
    return 0;
}
