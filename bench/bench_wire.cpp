// Hot functions: composing and opening protocol lines, and the contact
// lookups every received line and every scan answer makes.
#include "base/Base64.h"
#include "contacts/ContactTable.h"
#include "net/WireLine.h"

#include <benchmark/benchmark.h>

using namespace kestrava;

namespace {

const QByteArray kStatusLine = "0:40506070:52637485:ChangeStatus:Away:513:zu7l5A==:0dHi5fng7ejlIQ==";

void ComposeLines(benchmark::State& state)
{
    // DoNotOptimize keeps the result alive, so the call is not optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(ComposeLine(kStatusLine));
    // Setting the items processed makes the report show lines per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ComposeLines);

void OpenLines(benchmark::State& state)
{
    // The line is composed once, outside the loop, so only OpenLine is timed.
    const QByteArray line = ComposeLine(kStatusLine);
    for (auto _ : state) benchmark::DoNotOptimize(OpenLine(line));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OpenLines);

void OpenLongTextLines(benchmark::State& state)
{
    // 9000 bytes encode to 12,000 Base64 characters before ComposeLine is applied.
    const QByteArray line =
        ComposeLine("33333333:40506070:52637485:TextMessage:" + EncodeBase64(QByteArray(9000, 'x')));
    for (auto _ : state) benchmark::DoNotOptimize(OpenLine(line));
    state.SetItemsProcessed(state.iterations());
    // The bytes processed count the composed line, not the 9000 bytes of text.
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(OpenLongTextLines);

tContactTable& Table()
{
    // Built once, on the first call, and shared by all three lookup benchmarks. UIDs run from
    // 10000000 in steps of 17, up to 10084983. Addresses take i/250 as the third number and
    // i%250+2 as the fourth; for example, i = 251 gives 10.1.1.3.
    static tContactTable table = [] {
        tContactTable t;
        for (int i = 0; i < 5000; ++i) {
            tContact c;
            c.UID = 10000000 + i * 17;
            c.IP = "10.1." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250 + 2);
            c.Name = "Contact " + QByteArray::number(i);
            t.AddContact(c, 0);
        }
        return t;
    }();
    return table;
}

void FindByUid(benchmark::State& state)
{
    tContactTable& table = Table();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.FindContactByUid(10000000 + (i % 5000) * 17));
        // A step of 7 scatters the lookups, and because 7 and 5000 share no factor, the index
        // visits every contact.
        i += 7;
    }
}
BENCHMARK(FindByUid);

void FindByAddress(benchmark::State& state)
{
    tContactTable& table = Table();
    std::vector<QByteArray> addresses;
    // Every 7th contact gives 715 addresses, and the miss below makes 716.
    for (int i = 0; i < 5000; i += 7) addresses.push_back(table.ContactTable[size_t(i)].IP);
    addresses.push_back("192.168.200.200");  // a miss costs the same
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(table.FindContactByAddress(addresses[i++ % addresses.size()]));
}
BENCHMARK(FindByAddress);

// The linear search the lookups replaced, for comparison.
void LinearSearchByUid(benchmark::State& state)
{
    tContactTable& table = Table();
    int i = 0;
    for (auto _ : state) {
        const int32_t uid = 10000000 + (i % 5000) * 17;
        int found = -1;
        // The loop stops at the first match and walks the same UID sequence as FindByUid, so the
        // two figures compare like with like.
        for (int k = 0; k < table.ContactCount(); ++k)
            if (table.ContactTable[size_t(k)].UID == uid) {
                found = k;
                break;
            }
        benchmark::DoNotOptimize(found);
        i += 7;
    }
}
BENCHMARK(LinearSearchByUid);

}  // namespace

BENCHMARK_MAIN();
