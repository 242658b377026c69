#include "base/Crc32.h"
#include "contacts/ProfilePictures.h"
#include "profiles/PictureCheck.h"
#include "profiles/PictureCrcCache.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace kestrava {
namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A valid 1 x 1 PNG whose header then claims width x height pixels (with
// the header's checksum put right, so that a reader believes it).
QByteArray PngClaiming(uint32_t width, uint32_t height)
{
    QByteArray png = test::PngOf(QSize(1, 1));
    // Signature (8), length (4), "IHDR" (4), then width and height.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    const uint32_t crc = UpdateCrc32(0, png.constData() + 12, 17);
    qToBigEndian(crc, png.data() + 29);
    return png;
}

// The PNG with one more chunk after its header: a text chunk whose CRC-32
// is wrong. A decoder only warns about a broken chunk it does not need.
QByteArray PngWithBrokenChunk(QSize size)
{
    const QByteArray png = test::PngOf(size);
    QByteArray chunk("\0\0\0\x05tEXta\0bcd", 13);
    const uint32_t crc = UpdateCrc32(0, chunk.constData() + 4, 9) ^ 1;
    chunk.resize(17);
    qToBigEndian(crc, chunk.data() + 13);
    return png.left(33) + chunk + png.mid(33);  // after the signature and IHDR
}

// The PNG with one bit of its pixel data turned: its CRC-32 no longer fits.
QByteArray PngWithTurnedBit(QSize size)
{
    QByteArray png = test::PngOf(size);
    png[png.indexOf("IDAT") + 6] = char(png[png.indexOf("IDAT") + 6] ^ 0x10);
    return png;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ProfilePicturesTest, ExtensionsAreLowerCasedAndOnlyPicturesPass)
{
    const struct {
        QString name, extension;
    } cases[] = {
        {"x.png", ".png"}, {"x.JPEG", ".jpeg"}, {"a.b.Gif", ".gif"}, {"x.BMP", ".bmp"}, {"x.exe", ""},
        {"x.png.exe", ""}, {"noextension", ""}, {"x.", ""},          {"x.jpg/..", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureExtension(c.name), c.extension) << c.name.toStdString();
}

TEST(ProfilePicturesTest, AStoreReplacesEveryVariantAndAFailedOneChangesNothing)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("77.jpg");
    // A stale variant earlier in the lookup order and the bare name.
    Write(base + ".png", "old png");
    Write(base, "bare");
    Write(dir.filePath("new.JPEG"), test::PngOf(QSize(3, 3)));

    const QString stored = StorePicture(dir.filePath("new.JPEG"), base, ".JPEG", true);
    EXPECT_EQ(stored, base + ".jpeg");
    EXPECT_EQ(ResolvePicture(base), base + ".jpeg");  // found, not shadowed by the old .png
    EXPECT_FALSE(QFile::exists(base + ".png"));
    EXPECT_FALSE(QFile::exists(base));
    EXPECT_TRUE(QFile::exists(dir.filePath("new.JPEG")));  // a copy leaves the source

    // A source that cannot be read: the stored picture stays.
    EXPECT_TRUE(StorePicture(dir.filePath("missing.png"), base, ".png", true).isEmpty());
    EXPECT_EQ(ResolvePicture(base), base + ".jpeg");
    EXPECT_EQ(Read(base + ".jpeg"), test::PngOf(QSize(3, 3)));
    EXPECT_FALSE(QFile::exists(base + ".png.part"));

    // A move takes the source away.
    Write(dir.filePath("recv.tmp"), "gif bytes");
    EXPECT_EQ(StorePicture(dir.filePath("recv.tmp"), base, ".gif", false), base + ".gif");
    EXPECT_FALSE(QFile::exists(dir.filePath("recv.tmp")));
    EXPECT_EQ(ResolvePicture(base), base + ".gif");
    EXPECT_FALSE(QFile::exists(base + ".jpeg"));

    EXPECT_TRUE(RemovePicture(base));
    EXPECT_EQ(ResolvePicture(base), base);
    EXPECT_FALSE(QFile::exists(base));
}

TEST(ProfilePicturesTest, AFifoOrALinkUnderAPicturesNameIsNoPicture)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("77.jpg");
    Write(dir.filePath("elsewhere.png"), test::PngOf(QSize(3, 3)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + ".png").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere.png"), base + ".gif"));
    EXPECT_EQ(ResolvePicture(base), base) << "neither is taken, nothing waits";
    Write(base + ".jpg", "a picture of ours");
    EXPECT_EQ(ResolvePicture(base), base + ".jpg");
}

TEST(ProfilePicturesTest, PicturesAreCheckedBeforeTheyAreDecoded)
{
    QTemporaryDir dir;
    // Whether it decodes within the small picture's and the big photo's limits.
    // A picture that ends early or fails a checksum is refused, whatever a
    // decoder would make of it.
    const struct {
        const char* name;
        QByteArray bytes;
        bool small, big;
    } cases[] = {
        {"fine.png", test::PngOf(QSize(80, 40)), true, true},
        {"gif.gif", test::TwoFrameGif(), true, true},
        {"empty.png", QByteArray(), false, false},
        {"text.png", "not a picture at all", false, false},
        {"wide.png", test::PngOf(QSize(5000, 2)), false, true},  // beyond the small picture's side only
        {"short.png", PngClaiming(50, 50), false, false},        // its data ends early
        {"huge.png", PngClaiming(30000, 30000), false, false},
        {"photo.jpg", test::PictureOf(QSize(2000, 1500), "jpeg"), true, true},
        {"layers.jpg", test::PictureOf(QSize(300, 200), "jpeg", true), true, true},  // several scans
        {"cut.jpg", test::CutJpeg(), false, false},
        {"noend.jpg", test::PictureOf(QSize(300, 200), "jpeg").chopped(2), false, false},
        {"chunk.png", PngWithBrokenChunk(QSize(80, 40)), false, false},
        {"bit.png", PngWithTurnedBit(QSize(80, 40)), false, false},
        {"noiend.png", test::PngOf(QSize(80, 40)).chopped(12), false, false},
        {"notrailer.gif", test::TwoFrameGif().chopped(1), false, false},
        {"whole.bmp", test::PictureOf(QSize(30, 20), "bmp"), true, true},
        {"cut.bmp", test::PictureOf(QSize(30, 20), "bmp").chopped(90), false, false},
        {"tail.png", test::PngOf(QSize(8, 8)) + "appended by some program", true, true},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        Write(path, c.bytes);
        EXPECT_EQ(IsSoundPicture(path, SmallPictureLimits()), c.small) << c.name;
        EXPECT_EQ(!LoadPictureScaled(path, BigPhotoLimits(), QSize(200, 300)).isNull(), c.big) << c.name;
    }
}

TEST(ProfilePicturesTest, APictureDeclaringHugeSizeLeavesMemoryFlat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.png");
    Write(path, PngClaiming(30000, 30000));
    const long before = PeakKilobytes();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(IsSoundPicture(path, BigPhotoLimits()));
        EXPECT_TRUE(LoadPictureScaled(path, BigPhotoLimits(), QSize(200, 300)).isNull());
    }
    // Decoded, 30000 x 30000 would take 3.6 GB.
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

TEST(ProfilePicturesTest, ScaledLoadingFitsTheBoxAndNeverEnlarges)
{
    QTemporaryDir dir;
    const struct {
        QSize picture, box, shown;
    } cases[] = {
        {{640, 480}, {64, 64}, {64, 48}},
        {{100, 400}, {200, 300}, {75, 300}},
        {{20, 10}, {64, 64}, {20, 10}},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("p.png");
        Write(path, test::PngOf(c.picture));
        EXPECT_EQ(LoadPictureScaled(path, BigPhotoLimits(), c.box).size(), c.shown);
    }
}

TEST(ProfilePicturesTest, TheChecksumCacheFollowsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.jpeg");
    tPictureCrcCache cache;
    EXPECT_EQ(cache.Crc(path), std::nullopt);
    Write(path, "first");
    EXPECT_EQ(cache.Crc(path), FileCrc32(path));
    // Another size: read again, not taken from the cache.
    Write(path, "second, longer");
    EXPECT_EQ(cache.Crc(path), FileCrc32(path));
    QFile::remove(path);
    EXPECT_EQ(cache.Crc(path), std::nullopt);
}

}  // namespace
}  // namespace kestrava
