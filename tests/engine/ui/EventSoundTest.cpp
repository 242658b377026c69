/*
 * Pins EventSoundFile. For an event named "Sound" followed by a number N from 1 to 10, it returns
 * the given file when bit N−1 of SoundsSwitcher_Bits is set and, with NoSoundIfNotOnline on, the
 * status is Online; otherwise it returns an empty string. An empty event name returns the file
 * whatever the bits or the status.
 */
#include "ui/EventSound.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(EventSound, SwitchBitsAndTheOnlineOnlySwitchDecideWhatPlays)
{
    const QString file = QStringLiteral(".\\Sounds\\x.wav");
    struct tCase {
        const char* name;
        QString event;
        uint16_t bits;
        bool onlyOnline;
        tStatusesOnline status;
        bool plays;
    };
    // 621 is 0x26D, which has bits 0, 2, 3, 5, 6 and 9 set, each one below its sound's number. 621
    // & ~1 is 620, which clears only Sound1. The rows with 0xffff turn on every bit, so only the
    // event name decides them.
    const tCase cases[] = {
        // The defaults (621) switch on Sound1, 3, 4, 6, 7 and 10.
        {"message, default bits", QStringLiteral("Sound1"), 621, false, tStatusesOnline::Online, true},
        {"arrival, default bits", QStringLiteral("Sound3"), 621, false, tStatusesOnline::Online, true},
        {"departure, default bits", QStringLiteral("Sound4"), 621, false, tStatusesOnline::Online, true},
        {"birthday, default bits", QStringLiteral("Sound6"), 621, false, tStatusesOnline::Online, true},
        {"service, default bits", QStringLiteral("Sound7"), 621, false, tStatusesOnline::Online, true},
        {"anecdote, default bits", QStringLiteral("Sound10"), 621, false, tStatusesOnline::Online, true},
        {"send sound is off by default", QStringLiteral("Sound2"), 621, false, tStatusesOnline::Online, false},
        {"bit 0x001 off silences messages", QStringLiteral("Sound1"), 621 & ~1, false, tStatusesOnline::Online, false},
        {"only that bit", QStringLiteral("Sound3"), 621 & ~1, false, tStatusesOnline::Online, true},
        {"bit 0x200 is Sound10", QStringLiteral("Sound10"), 0x200, false, tStatusesOnline::Online, true},
        {"online only, Away", QStringLiteral("Sound1"), 621, true, tStatusesOnline::Away, false},
        {"online only, Locked", QStringLiteral("Sound7"), 621, true, tStatusesOnline::Locked, false},
        {"online only, Online", QStringLiteral("Sound1"), 621, true, tStatusesOnline::Online, true},
        {"Away without the switch", QStringLiteral("Sound1"), 621, false, tStatusesOnline::Away, true},
        {"no such sound", QStringLiteral("Sound11"), 0xffff, false, tStatusesOnline::Online, false},
        {"no number", QStringLiteral("Sound"), 0xffff, false, tStatusesOnline::Online, false},
        {"sound zero", QStringLiteral("Sound0"), 0xffff, false, tStatusesOnline::Online, false},
        {"another name", QStringLiteral("Beep1"), 0xffff, false, tStatusesOnline::Online, false},
        // A file of its own: no switch applies, not even the online one.
        {"explicit file", QString(), 0, true, tStatusesOnline::Away, true},
    };
    for (const tCase& c : cases) {
        tSettings settings;
        settings.SoundsSwitcher_Bits = c.bits;
        settings.NoSoundIfNotOnline = c.onlyOnline;
        settings.StatusOnline = c.status;
        // Each row starts from a default tSettings and overwrites only the three fields it names.
        EXPECT_EQ(EventSoundFile(c.event, file, settings), c.plays ? file : QString()) << c.name;
    }
}

}  // namespace
}  // namespace kestrava
