/*
 * Tests LoadPictureFile, which decodes an image file into the given QImage and answers true, or
 * answers false and leaves the image as it was. Files are written into a temporary folder. A
 * lower-case ".gif" name is read only as GIF and gives its first frame; other names, upper-case
 * ".GIF" included, are decoded from their content.
 */
#include "support/Pictures.h"
#include "ui/PictureFile.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// The file is closed when it goes out of scope at the return; a failed open is reported, but the
// path is still returned.
QString Put(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

}  // namespace

TEST(LoadPictureFile, DecodesOrAnswersFalseLeavingThePicture)
{
    QTemporaryDir dir;
    // A sound PNG header that claims 40000 x 40000 pixels, with no data.
    QByteArray huge = PngOf({1, 1}).left(33);
    // The first 33 bytes are the PNG signature, the IHDR chunk's length and type, its 13 data
    // bytes and its CRC. Width and height are at offsets 16 and 20.
    huge.replace(16, 8, QByteArray("\0\0\x9c\x40\0\0\x9c\x40", 8));
    char crc[4];
    // The CRC covers the chunk type and data, 17 bytes from offset 12, and is stored big-endian at
    // offset 29, so only the claimed size is out of range.
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17)), crc);
    huge.replace(29, 4, QByteArray(crc, 4));
    const struct {
        const char* what;
        QString file;
        bool ok;
        QSize size;
    } cases[] = {
        {"a PNG photo", Put(dir, "photo.png", PngOf({5, 3})), true, {5, 3}},
        {"a PNG under another extension", Put(dir, "photo.jpg", PngOf({4, 2})), true, {4, 2}},
        {"a GIF gives its first frame", Put(dir, "anim.gif", TwoFrameGif()), true, {2, 2}},
        {"upper-case GIF goes to the general reader", Put(dir, "ANIM.GIF", TwoFrameGif()), true, {2, 2}},
        {"a missing file", dir.filePath("missing.png"), false, {}},
        {"a folder", dir.path(), false, {}},
        {"an empty file", Put(dir, "empty.bmp", {}), false, {}},
        {"damaged bytes", Put(dir, "damaged.jpg", QByteArray(200, '\x55')), false, {}},
        {"too large to decode", Put(dir, "huge.png", huge), false, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from a 7x7 black picture, so a failed load must leave that size in
        // place.
        QImage picture(7, 7, QImage::Format_RGB32);
        picture.fill(Qt::black);
        EXPECT_EQ(LoadPictureFile(picture, c.file), c.ok) << c.what;
        EXPECT_EQ(picture.size(), c.ok ? c.size : QSize(7, 7)) << c.what;
    }
}

TEST(LoadPictureFile, FirstFrameOfAGifIsTheFirstColour)
{
    QTemporaryDir dir;
    QImage picture;
    ASSERT_TRUE(LoadPictureFile(picture, Put(dir, "anim.gif", TwoFrameGif())));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::red));
}

TEST(LoadPictureFile, GifExtensionIsReadAsGifOnly)
{
    QTemporaryDir dir;
    QImage picture;
    EXPECT_FALSE(LoadPictureFile(picture, Put(dir, "photo.gif", PngOf({3, 3}))));
}
