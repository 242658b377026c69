// A receiver whose history cannot be written (a full disk, a read-only
// folder, a link or a pipe in place of the history file) acknowledges
// nothing it has not stored: every message its sender saw delivered is in
// the history, nothing hangs, the user is told once, and once the fault is
// gone the sender's own retries bring the rest.
#include "messaging/History.h"
#include "messaging/MessageWindows.h"
#include "messaging/Receipt.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

// Messages larger than a page: a full file system cannot take them in the
// slack of a page the file already has.
QByteArray Message(int n)
{
    return "message " + QByteArray::number(n) + ' ' + QByteArray(6000, char('a' + n % 26));
}

// The History folder of the receiver as its own small file system.
bool MountSmall(const QString& folder, const char* options)
{
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) == 0;
}

bool Remount(const QString& folder, unsigned long flags)
{
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | flags, "size=256k") == 0;
}

// Fills the file system that holds the folder to its last byte.
void Fill(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly)) return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, 'f');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

struct tFault {
    const char* name;
    bool tmpfs;  // the History folder must be a file system of its own
    // Breaks the file or folder; false (with the reason) when it cannot here.
    std::function<bool(const QString& folder, const QString& file, std::string* why)> breakIt;
    std::function<void(const QString& folder, const QString& file)> mend;
};

QString Aside(const QString& file)
{
    return file + QStringLiteral(".aside");
}

const tFault kFaults[] = {
    {"disk full", true,
     [](const QString& folder, const QString&, std::string*) {
         Fill(folder);
         return true;
     },
     [](const QString& folder, const QString&) { QFile::remove(folder + QStringLiteral("/filler")); }},
    {"read-only folder", true,
     [](const QString& folder, const QString&, std::string* why) {
         if (Remount(folder, MS_RDONLY)) return true;
         *why = "the History file system cannot be made read-only here";
         return false;
     },
     [](const QString& folder, const QString&) { Remount(folder, 0); }},
    {"link in place of the history file", false,
     [](const QString&, const QString& file, std::string*) {
         return QFile::rename(file, Aside(file)) && QFile::link(Aside(file), file);
     },
     [](const QString&, const QString& file) {
         QFile::remove(file);
         QFile::rename(Aside(file), file);
     }},
    {"pipe in place of the history file", false,
     [](const QString&, const QString& file, std::string*) {
         return QFile::rename(file, Aside(file)) && ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
     },
     [](const QString&, const QString& file) {
         QFile::remove(file);
         QFile::rename(Aside(file), file);
     }},
};

class HistoryDurability : public ::testing::TestWithParam<tFault> {};

TEST_P(HistoryDurability, NothingUnstoredIsAcknowledgedAndTheRetriesBringItLater)
{
    const tFault& fault = GetParam();
    {
        const uint16_t port = test::FreeLoopbackPort(3);
        ASSERT_NE(port, 0);
        tWorkstation a({.host = 2, .port = port});
        tWorkstation b({.host = 3, .port = port});
        const QString folder = b.session->Folders().HistoryFolder(b.Uid());
        const QString file = b.session->History().FilePath(a.Uid());
        bool mounted = false;
        if (fault.tmpfs) {
            QDir().mkpath(folder);
            mounted = MountSmall(folder, "size=256k");
            if (!mounted) GTEST_SKIP() << "no file system of its own can be mounted here: " << std::strerror(errno);
        }
        struct tUnmount {
            bool on;
            QString folder;
            ~tUnmount()
            {
                if (on) ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
            }
        } unmount{mounted, folder};

        for (tWorkstation* w : {&a, &b}) ASSERT_TRUE(w->session->Start());
        a.Greet(b);
        ASSERT_TRUE(WaitFor([&] { return a.Find(b.Uid()) >= 0 && b.Find(a.Uid()) >= 0; }));
        tWindow4Contact& window = *a.session->MessageWindows().WindowFor(b.Uid());
        std::map<int32_t, QByteArray> sent;
        std::set<int32_t> delivered;
        int unstored = 0;
        QObject::connect(&a.session->MessageWindows(), &tMessageWindows::delivered,
                         [&](int32_t, int32_t id, bool) { delivered.insert(id); });
        QObject::connect(&b.session->Receipt(), &tReceipt::unstored, [&] { ++unstored; });
        auto send = [&](int n) { sent[window.SendMessageText(Message(n))] = Message(n); };
        auto stored = [&] {
            std::multiset<QByteArray> texts;
            for (const tHistoryRecord& r : b.session->History().ReadHistory(a.Uid(), tHistoryMode::All).records)
                texts.insert(r.text);
            return texts;
        };

        for (int n = 1; n <= 3; ++n) send(n);
        ASSERT_TRUE(WaitFor([&] { return delivered.size() == 3; }));

        std::string why;
        if (!fault.breakIt(folder, file, &why)) GTEST_SKIP() << why;
        for (int n = 4; n <= 6; ++n) send(n);
        // Each is refused by the disk and left unanswered; nothing waits for
        // ever, and B goes on taking lines.
        ASSERT_TRUE(WaitFor([&] { return unstored >= 3; })) << unstored;
        EXPECT_EQ(delivered.size(), 3u);
        ASSERT_TRUE(WaitFor([&] {
            return std::count_if(b.frontend.dialogs.begin(), b.frontend.dialogs.end(),
                                 [](const auto& d) { return d.kind == tDialogKind::Warning; }) == 1;
        }));

        // The fault is mended; the sender sends the unanswered ones again.
        fault.mend(folder, file);
        test::AdvanceAll({&a, &b}, kFirstAnswerWait + 1);
        ASSERT_TRUE(WaitFor([&] { return delivered.size() == 6; }, 20000)) << delivered.size();
        const std::multiset<QByteArray> texts = stored();
        for (const auto& [id, text] : sent) EXPECT_EQ(texts.count(text), 1u) << "message of id " << id;
        EXPECT_EQ(std::count_if(b.frontend.dialogs.begin(), b.frontend.dialogs.end(),
                                [](const auto& d) { return d.kind == tDialogKind::Warning; }),
                  1)
            << "told once";
        a.session->AnnounceDeparture();
        b.session->AnnounceDeparture();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, HistoryDurability, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

}  // namespace
}  // namespace kestrava
