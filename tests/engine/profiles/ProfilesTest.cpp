/*
 * Drives the profile code of a whole test workstation. Its own small picture and big photo are set
 * and announced in AboutUser, pictures received from a contact are checked before they replace the
 * cached copy, a message window asks for a contact's picture only when the announced checksum
 * differs, and opening a profile asks for the big photo and About text. Network input goes through
 * the session's dispatcher, and outgoing requests are read back from the shared handshake queue.
 */
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Crc32.h"
#include "contacts/ProfilePictures.h"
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

// The contact's UID, as introduced by the fixture's Welcome line.
constexpr int32_t kPeer = 44444444;

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A workstation that knows one contact on-line at 127.0.0.3.
class ProfilesTest : public ::testing::Test {
protected:
    ProfilesTest() : station_({.host = 2, .port = 9754, .uid = 33333333})
    {
        // A Welcome line from the contact's address makes the session know the contact as on-line
        // before each test.
        S().Dispatcher().DispatchNetMessage("0:10000001:44444444:Welcome:" + EncodeBase64("Petr") + ":" +
                                                EncodeBase64("Sklad") + ":pc3:OFFICE:1:0:Online:0::",
                                            "127.0.0.3");
        // Drops whatever the Welcome caused to be queued, so the request counts below start from
        // zero.
        Shared().HandshakeQueue.Clear();
        // Received pictures are stored in this folder, and some tests write cached files into it
        // directly.
        QDir().mkpath(PhotoFolder());
    }

    tSession& S() { return *station_.session; }
    tProfiles& P() { return S().Profiles(); }
    tNetShared& Shared() { return S().Outbox().Shared(); }
    tContact& Peer() { return S().Contacts().ContactTable[size_t(station_.Find(kPeer))]; }
    QString Temp(const QString& name) const { return station_.dir.filePath(name); }
    QString PhotoFolder() { return S().Folders().PhotoFolder(S().OwnUid()); }
    QStringList Photos() { return QDir(PhotoFolder()).entryList(QDir::Files); }
    // Counts queued lines whose last field is the command, such as a line ending in
    // ":NeedMiniPhoto".
    int Requests(const char* command)
    {
        int count = 0;
        for (const ConnectList& r : Shared().HandshakeQueue.Snapshot())
            if (r.line.endsWith(QByteArray(":") + command)) ++count;
        return count;
    }
    // The AboutUser fields for the peer, split.
    QList<QByteArray> Announced() { return P().AboutUserArgs(kPeer).split(':'); }
    // Hands a received file to the store and waits until its check is over.
    void Receive(const QString& path, const QByteArray& name, bool big)
    {
        if (big)
            P().StoreBigPhoto(kPeer, path);
        else
            P().StoreSmallPicture(kPeer, path, name);
        // The check is awaited first, then processEvents lets any queued notification reach the
        // session before the test looks at files and checksums.
        P().WaitForChecks();
        QCoreApplication::processEvents();
    }

    tWorkstation station_;
};

TEST_F(ProfilesTest, AboutUserAnnouncesThePicturesTheContactIsShown)
{
    S().Settings().UserAppointment = QStringLiteral("Кассир");
    const QString png = Temp("me.PNG"), photo = Temp("photo.bmp"), other = Temp("other.gif");
    Write(png, test::PngOf(QSize(20, 20)));
    Write(photo, test::PngOf(QSize(300, 200), Qt::red));  // any format under any name
    Write(other, test::TwoFrameGif());

    // Nothing yet: both checksums are 0.
    EXPECT_EQ(Announced().mid(3), (QList<QByteArray>{"0", "0"}));
    ASSERT_EQ(P().SetOwnSmallPicture(png), QString());
    ASSERT_EQ(P().SetOwnBigPhoto(photo), QString());
    // The own small picture is kept under the UID with .jpg and then the lower-cased extension of
    // the chosen file, which is .png here.
    const QString ownSmall = S().Folders().UserFolder(S().OwnUid()) + "/33333333.jpg.png";
    EXPECT_EQ(P().OwnSmallPicture(), ownSmall);
    EXPECT_EQ(FileCrc32(P().OwnBigPhoto()), FileCrc32(photo));  // the bytes as chosen

    // The announced checksums are those of the chosen files' bytes.
    const QByteArray small = CrcText(FileCrc32(png)), big = CrcText(FileCrc32(photo));
    // The contact's Avatar field picks what it is shown. Empty or MAIN in any case means the own
    // small picture, NONE means none (0), and a path means that file, whose checksum is 0 when the
    // file is missing.
    const struct {
        QByteArray avatar, announced;
    } cases[] = {
        {"", small},
        {"MAIN", small},
        {"main", small},
        {"NONE", "0"},
        {ToCp1251(other), CrcText(FileCrc32(other))},
        {ToCp1251(Temp("missing.png")), "0"},
    };
    for (const auto& c : cases) {
        Peer().Avatar = c.avatar;
        const QList<QByteArray> fields = Announced();
        // The fields are in the order ParseAboutUser reads them: appointment, phone, birthday,
        // small checksum, big checksum.
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(DecodeBase64(fields[0]), ToCp1251(QStringLiteral("Кассир")));
        EXPECT_EQ(fields[3], c.announced) << c.avatar.constData();
        EXPECT_EQ(fields[4], big);
    }
    Peer().Avatar.clear();

    // A file that is no picture changes neither the picture nor its checksum.
    Write(Temp("bad.png"), "MZ not a picture");
    EXPECT_EQ(P().SetOwnSmallPicture(Temp("bad.png")), QStringLiteral("Неверный формат картинки!"));
    EXPECT_EQ(P().SetOwnBigPhoto(Temp("bad.png")), QStringLiteral("Неверный формат картинки!"));
    // Nor does a picture cut short, though a decoder would fill it with grey.
    Write(Temp("cut.jpg"), test::CutJpeg());
    EXPECT_EQ(P().SetOwnSmallPicture(Temp("cut.jpg")), QStringLiteral("Неверный формат картинки!"));
    EXPECT_EQ(P().SetOwnBigPhoto(Temp("cut.jpg")), QStringLiteral("Неверный формат картинки!"));
    // These are real PNG bytes, refused only for the .exe extension.
    Write(Temp("pic.exe"), test::PngOf(QSize(5, 5)));
    EXPECT_EQ(P().SetOwnSmallPicture(Temp("pic.exe")), QStringLiteral("Неверный формат картинки!"));
    // Each refusal left the earlier picture and both announced checksums as they were.
    EXPECT_EQ(P().OwnSmallPicture(), ownSmall);
    EXPECT_EQ(Announced().mid(3), (QList<QByteArray>{small, big}));

    // A new picture of another kind replaces the old variant.
    ASSERT_EQ(P().SetOwnSmallPicture(other), QString());
    // Storing the .gif removed the .png variant.
    EXPECT_FALSE(QFile::exists(ownSmall));
    EXPECT_EQ(Announced()[3], CrcText(FileCrc32(other)));
    // The profile remembers the file the user chose, not the stored copy.
    EXPECT_EQ(P().OwnAbout().miniPhotoFile, other);

    // Without the big photo its checksum is 0 again.
    EXPECT_TRUE(P().ClearOwnBigPhoto());
    EXPECT_EQ(Announced()[4], "0");
    EXPECT_TRUE(P().OwnAbout().bigPhotoFile.isEmpty());
}

TEST_F(ProfilesTest, ReceivedPicturesAreStoredOnlyWhenSound)
{
    // A nonzero checksum is set first, so the test can see the stored picture's own checksum
    // replace it.
    Peer().MiniPhotoCRC = 1;
    const QString first = Temp("r1"), second = Temp("r2"), third = Temp("r3"), fourth = Temp("r4"), fifth = Temp("r5");
    Write(first, test::PngOf(QSize(10, 10)));
    Receive(first, "Face.JPEG", false);
    // The stored name is the contact's UID, .jpg, then the lower-cased extension of the name the
    // picture was sent under. The temporary file is moved, not copied.
    EXPECT_EQ(Photos(), QStringList{"44444444.jpg.jpeg"});
    EXPECT_FALSE(QFile::exists(first));
    const uint32_t crc = FileCrc32(PhotoFolder() + "/44444444.jpg.jpeg");
    EXPECT_EQ(Peer().MiniPhotoCRC, crc);
    EXPECT_EQ(P().ContactSmallPicture(kPeer), PhotoFolder() + "/44444444.jpg.jpeg");

    // Another extension, garbage, a huge picture, a picture cut short:
    // dropped with the temporary file; the cached picture and its checksum
    // stay.
    Write(second, test::PngOf(QSize(10, 10)));
    Receive(second, "run.exe", false);
    Write(third, "not a picture");
    Receive(third, "x.png", false);
    Write(fourth, test::PngOf(QSize(4097, 1)));
    Receive(fourth, "../../wide.png", false);
    Write(fifth, test::CutJpeg());
    Receive(fifth, "face.jpg", false);
    for (const QString& dropped : {second, third, fourth, fifth}) EXPECT_FALSE(QFile::exists(dropped));
    EXPECT_EQ(Photos(), QStringList{"44444444.jpg.jpeg"});
    EXPECT_EQ(Peer().MiniPhotoCRC, crc);

    // A new picture replaces every older variant.
    Write(second, test::TwoFrameGif());
    Receive(second, "anim.gif", false);
    EXPECT_EQ(Photos(), QStringList{"44444444.jpg.gif"});

    // The big photo.
    Write(third, test::PngOf(QSize(400, 300)));
    const uint32_t bigCrc = FileCrc32(third);
    // A big photo arrives without a name and is stored as the UID with .jpeg, whatever its format.
    Receive(third, {}, true);
    EXPECT_EQ(Peer().BigPhotoCRC, bigCrc);
    EXPECT_EQ(FileCrc32(PhotoFolder() + "/44444444.jpeg"), bigCrc);
    // Empty and cut-short big photos are dropped and leave the stored photo and its checksum
    // unchanged.
    for (const QByteArray& bad : {QByteArray(), test::CutJpeg()}) {
        Write(fourth, bad);
        Receive(fourth, {}, true);
        EXPECT_FALSE(QFile::exists(fourth));
        EXPECT_EQ(Peer().BigPhotoCRC, bigCrc);
        EXPECT_EQ(FileCrc32(PhotoFolder() + "/44444444.jpeg"), bigCrc);
    }
    EXPECT_TRUE(P().ContactBigPhoto(kPeer).endsWith("/44444444.jpeg"));
    // The refused files are reported as errors, and only a lower bound on their count is checked.
    EXPECT_GE(station_.ErrorNumbers().size(), 4u);
}

TEST_F(ProfilesTest, AWindowAsksForThePictureOnlyWhenItDiffers)
{
    // A picture whose checksum has the top bit set, as a signed field would
    // have got wrong.
    QByteArray bytes;
    // Tries square PNGs of growing side until one's CRC-32 has the top bit set. The assertion
    // below stops the test if no side from 1 to 63 gives one.
    for (int side = 1; side < 64; ++side) {
        bytes = test::PngOf(QSize(side, side));
        if (UpdateCrc32(0, bytes.constData(), size_t(bytes.size())) >= 0x80000000u) break;
    }
    Write(PhotoFolder() + "/44444444.jpg.png", bytes);
    tWindow4Contact& window = *S().MessageWindows().WindowFor(kPeer);
    const uint32_t crc = FileCrc32(PhotoFolder() + "/44444444.jpg.png");
    ASSERT_GE(crc, 0x80000000u);

    const struct {
        const char* what;
        std::optional<uint32_t> announced;
        tStatusesOnline status;
        int requests;
    } cases[] = {
        {"not announced yet", std::nullopt, tStatusesOnline::Online, 0},
        {"the picture shown", crc, tStatusesOnline::Online, 0},
        {"another picture, off-line", 17, tStatusesOnline::Offline, 0},
        {"another picture", 17, tStatusesOnline::Online, 1},
    };
    for (const auto& c : cases) {
        Peer().MiniPhotoCRC = c.announced;
        Peer().Status = c.status;
        // Three refreshes in a row stand for the window being opened three times.
        for (int opening = 0; opening < 3; ++opening) P().RefreshContactPicture(window, false);
        // At most one request while its answer is awaited.
        EXPECT_EQ(Requests("NeedMiniPhoto"), c.requests) << c.what;
        // Each case starts with an empty queue, so counts do not carry across cases.
        Shared().HandshakeQueue.Clear();
    }
    EXPECT_TRUE(QFile::exists(PhotoFolder() + "/44444444.jpg.png"));

    // A contact that announces no picture loses the cached one.
    Peer().MiniPhotoCRC = 0u;
    P().RefreshContactPicture(window, false);
    EXPECT_EQ(Requests("NeedMiniPhoto"), 0);
    EXPECT_TRUE(Photos().isEmpty());
    EXPECT_EQ(window.PhotoChecksum(), 0u);
}

TEST_F(ProfilesTest, AProfileOpeningAsksForTheBigPhotoAndShowsTheAboutText)
{
    std::vector<QString> texts;
    // Collects every About text the profiles object emits.
    QObject::connect(&P(), &tProfiles::aboutText, [&](int32_t, const QString& text) { texts.push_back(text); });
    const QByteArray about = "0:10000002:44444444:About:" + EncodeBase64(ToCp1251(QStringLiteral("Люблю котов")));

    S().Dispatcher().DispatchNetMessage(about, "127.0.0.3");
    EXPECT_TRUE(texts.empty());  // no profile shown: dropped

    Peer().BigPhotoCRC = 0u;
    Write(PhotoFolder() + "/44444444.jpeg", "stale");
    // With the contact's big checksum at 0, opening its profile deletes the cached big photo and
    // still sends one request for the photo and About text.
    P().OpenContactProfile(kPeer);
    EXPECT_FALSE(QFile::exists(PhotoFolder() + "/44444444.jpeg"));  // the contact has none any more
    EXPECT_EQ(Requests("NeedBigPhotoAndAbout"), 1);
    S().Dispatcher().DispatchNetMessage(about, "127.0.0.3");
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("Люблю котов")});

    // After closing, a late About line is dropped again.
    P().CloseProfile();
    S().Dispatcher().DispatchNetMessage(about, "127.0.0.3");
    EXPECT_EQ(texts.size(), 1u);

    // The contact's request: the profile's fields as saved now, then the
    // About text, go back to its address.
    S().Settings().UserAppointment.clear();
    tOwnAbout own = P().OwnAbout();
    own.aboutSelf = QStringLiteral("Обо мне");
    ASSERT_TRUE(P().SaveOwnAbout(own));
    Shared().HandshakeQueue.Clear();
    // The contact's request is answered with two records queued to its address, AboutUser first
    // and About second.
    S().Dispatcher().DispatchNetMessage("0:10000003:44444444:NeedBigPhotoAndAbout", "127.0.0.3");
    const std::vector<ConnectList> queued = Shared().HandshakeQueue.Snapshot();
    ASSERT_EQ(queued.size(), 2u);
    for (const ConnectList& record : queued) EXPECT_EQ(record.address, "127.0.0.3");
    EXPECT_TRUE(queued[0].line.contains(":AboutUser:"));
    EXPECT_TRUE(queued[1].line.endsWith(":About:" + EncodeBase64(ToCp1251(QStringLiteral("Обо мне")))));
}

}  // namespace
}  // namespace kestrava
