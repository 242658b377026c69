/*
 * Checks that profile data crosses real loopback sockets between two workstations: Anna's pictures
 * and About text, and fields she saves later. SetUp starts both sessions and counts every
 * NeedMiniPhoto payload that reaches Anna. Handshake must run before contact fields are read. It
 * waits until Boris knows Anna and holds her big photo checksum. The tests then open windows on
 * Boris's side and compare the files he caches, and the fields he stores, with what Anna set.
 */
#include "base/Cp1251.h"
#include "base/Crc32.h"
#include "base/DateTime.h"
#include "support/Pictures.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

// Returns an empty array when the file cannot be opened, so a missing file never matches a picture
// that has content.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two workstations over real sockets: Anna has a profile with pictures,
// Boris looks at it.
class ProfileExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const uint16_t port = test::FreeLoopbackPort(3);
        ASSERT_NE(port, 0);
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = port});
        b_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 3, .port = port});
        for (tWorkstation* w : {a_.get(), b_.get()}) ASSERT_TRUE(w->session->Start());
        // This counter is how the first test proves the message window asks for the small picture
        // only once.
        QObject::connect(&a_->session->Dispatcher(), &tDispatcher::lineDispatched,
                         [this](const QByteArray&, const QByteArray& payload) {
                             if (payload.endsWith(":NeedMiniPhoto")) ++miniRequests_;
                         });
    }

    void Handshake()
    {
        a_->Greet(*b_);
        const int32_t uidA = a_->Uid();
        // The checksum having a value, not just the contact existing, shows that the greeting has
        // carried Anna's profile checksums.
        ASSERT_TRUE(WaitFor([&] { return b_->Find(uidA) >= 0 && b_->Contact(uidA).BigPhotoCRC.has_value(); }));
    }

    std::unique_ptr<tWorkstation> a_, b_;
    int miniRequests_ = 0;
};

TEST_F(ProfileExchangeTest, PicturesAndTheAboutTextTravelByteForByte)
{
    tProfiles& anna = a_->session->Profiles();
    const QString small = a_->dir.filePath("me.png"), big = a_->dir.filePath("photo.jpg");
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The two pictures differ in size and colour (48x48 blue, 640x480 yellow), so their files
        // and checksums differ too.
        file.write(test::PngOf(QSize(48, 48), Qt::blue));
        QFile photo(big);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write(test::PngOf(QSize(640, 480), Qt::yellow));
    }
    // An empty string from these setters means the picture was accepted.
    ASSERT_EQ(anna.SetOwnSmallPicture(small), QString());
    ASSERT_EQ(anna.SetOwnBigPhoto(big), QString());
    tOwnAbout about = anna.OwnAbout();
    about.aboutSelf = QStringLiteral("Бухгалтер\r\nпо вторникам");
    ASSERT_TRUE(anna.SaveOwnAbout(about));
    // The pictures and About text are set before the greeting, so the checksums Boris checks next
    // come in with it.
    Handshake();

    const int32_t uidA = a_->Uid();
    tProfiles& boris = b_->session->Profiles();
    EXPECT_EQ(b_->Contact(uidA).MiniPhotoCRC, FileCrc32(small));
    EXPECT_EQ(b_->Contact(uidA).BigPhotoCRC, FileCrc32(big));

    // The message window asks for the small picture once.
    tMessageWindows& windows = b_->session->MessageWindows();
    int opened = 0;
    QObject::connect(&windows, &tMessageWindows::connectionOpened, [&] { ++opened; });
    windows.OpenMessageWindow(uidA, false);
    // Boris caches Anna's small picture under her UID with the name ending ".jpg.png".
    const QString cached = b_->session->Folders().PhotoFolder(b_->Uid()) + '/' + QString::number(uidA) + ".jpg.png";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(cached); }));
    EXPECT_EQ(Read(cached), Read(small));
    ASSERT_TRUE(WaitFor([&] { return windows.Window(uidA)->PhotoChecksum() == FileCrc32(small); }));
    windows.CloseMessageWindow(uidA);
    windows.OpenMessageWindow(uidA, false);
    // Waiting until Boris's handshake queue is empty gives any second request from the reopened
    // window time to go out before the count is checked.
    ASSERT_TRUE(WaitFor([&] { return opened == 2 && b_->session->Outbox().Shared().HandshakeQueue.IsEmpty(); }));
    EXPECT_EQ(miniRequests_, 1);

    // The profile window asks for the big photo and the About text.
    QString text;
    QObject::connect(&boris, &tProfiles::aboutText, [&](int32_t, const QString& received) { text = received; });
    boris.OpenContactProfile(uidA);
    const QString photo = b_->session->Folders().PhotoFolder(b_->Uid()) + '/' + QString::number(uidA) + ".jpeg";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(photo) && !text.isEmpty(); }));
    EXPECT_EQ(Read(photo), Read(big));
    EXPECT_EQ(text, about.aboutSelf);
    EXPECT_EQ(boris.ContactBigPhoto(uidA), photo);
    // Nothing but the two pictures was written into Photo/.
    EXPECT_EQ(QDir(b_->session->Folders().PhotoFolder(b_->Uid())).entryList(QDir::Files).size(), 2);
}

// A profile saved while the contact is on-line reaches it when it opens
// the profile window, without a new handshake.
TEST_F(ProfileExchangeTest, AProfileSavedLaterReachesTheOpenedWindow)
{
    // The handshake runs first, so the About fields saved below are not part of the greeting.
    Handshake();
    const int32_t uidA = a_->Uid();
    EXPECT_TRUE(b_->Contact(uidA).Phone.isEmpty());
    tProfiles& anna = a_->session->Profiles();
    tOwnAbout about = anna.OwnAbout();
    about.appointment = QStringLiteral("Главный бухгалтер");
    about.phone = QStringLiteral("84951234567890123456");
    about.birthday = PackDateTime(QDateTime(QDate(1987, 9, 28), QTime(0, 0)));
    ASSERT_TRUE(anna.SaveOwnAbout(about));

    tProfiles& boris = b_->session->Profiles();
    int refreshed = 0;
    // Adding the comparison counts only signals for Anna's UID, since true adds 1 and false adds
    // 0.
    QObject::connect(&boris, &tProfiles::aboutReceived, [&](int32_t uid) { refreshed += uid == uidA; });
    boris.OpenContactProfile(uidA);
    ASSERT_TRUE(WaitFor([&] { return refreshed > 0; }));
    const tContact& seen = b_->Contact(uidA);
    EXPECT_EQ(seen.Phone, "84951234567890123456");
    EXPECT_EQ(FromCp1251(seen.Appointment), about.appointment);
    // The birthday is stored packed, so only its date is compared after unpacking.
    EXPECT_EQ(FromDateTime(seen.Birthday).date(), QDate(1987, 9, 28));
}

}  // namespace
}  // namespace kestrava
