// The registration reader on arbitrary bytes, taken both as a deciphered
// text (so that mutations reach the line parser) and as a file (so that the
// size checks and the cipher see damage). Besides not crashing:
// - the file of a text reads as the text itself does;
// - a record that is read can be written, and reads back the same;
// - what is read never holds a line break in a text.
#include "base/Rc6.h"
#include "base/SystemRandom.h"
#include "session/MachineKey.h"
#include "session/Registration.h"

#include <cstdint>
#include <cstdlib>

using namespace kestrava;

namespace {

constexpr int32_t kUid = 12345678;

void Require(bool condition)
{
    if (!condition) std::abort();
}

// Fill text that repeats from run to run, so that a crash replays.
class tCountingRandom final : public tRandomSource {
public:
    uint32_t Below(uint32_t bound) override { return bound ? (state_ = state_ * 1103515245u + 12345u) % bound : 0; }

private:
    uint32_t state_ = 1;
};

const tMachineKey& Key()
{
    static const tMachineKey key{QByteArray("fuzz-key-of-thirty-nine-bytes-in-total.", kMachineKeyLength)};
    return key;
}

bool HasLineBreak(const QByteArray& text)
{
    return text.contains('\n') || text.contains('\r');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)ReadRegistration(bytes, Key(), kUid);

    const auto parsed = ParseRegistrationText(bytes, kUid);
    if (bytes.size() % 16 == 0 && bytes.size() >= kMinRegistrationFileSize && bytes.size() <= kMaxRegistrationFileSize)
        Require(ReadRegistration(EncipherBlocks(bytes, Key().bytes), Key(), kUid) == parsed);
    if (!parsed) return 0;
    Require(parsed->uid == kUid);
    for (const QByteArray* text : {&parsed->nickName, &parsed->password, &parsed->groupName, &parsed->historyKey})
        Require(!HasLineBreak(*text));

    tCountingRandom random;
    const QByteArray plain = ComposeRegistrationText(*parsed, random);
    Require(plain.size() % 16 == 0);
    // The reader takes only what the writer makes: whatever it reads can be
    // written again.
    Require(CanStoreRegistration(*parsed));
    Require(ReadRegistration(EncipherBlocks(plain, Key().bytes), Key(), kUid) == parsed);
    return 0;
}
