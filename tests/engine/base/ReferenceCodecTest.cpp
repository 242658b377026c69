// The codecs against independent implementations: LibTomCrypt's RC6 (with
// the key repeated to 64 bytes, as a short key is prepared; it takes keys of
// up to 128 bytes, so 128-byte keys are compared unfolded), and zlib's CRC-32
// of the whole buffer.
#include "base/Crc32.h"
#include "base/Rc6.h"

#include <gtest/gtest.h>
#include <tomcrypt.h>
#include <zlib.h>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace kestrava {
namespace {

QByteArray ReferenceRc6(const QByteArray& key, const QByteArray& plain)
{
    symmetric_key schedule;
    if (rc6_setup(reinterpret_cast<const unsigned char*>(key.constData()), int(key.size()), 20, &schedule) != CRYPT_OK)
        return "setup failed";
    QByteArray out(plain.size(), '\0');
    for (qsizetype off = 0; off + 16 <= plain.size(); off += 16)
        rc6_ecb_encrypt(reinterpret_cast<const unsigned char*>(plain.constData() + off),
                        reinterpret_cast<unsigned char*>(out.data() + off), &schedule);
    return out;
}

QByteArray Repeated(const QByteArray& key, qsizetype length)
{
    QByteArray out;
    while (out.size() < length) out += key;
    return out.left(length);
}

TEST(ReferenceCodecs, Rc6MatchesLibTomCrypt)
{
    std::mt19937 random(20261212);
    for (int keyLength : {1, 5, 10, 16, 39, 63, 64}) {
        QByteArray key;
        for (int i = 0; i < keyLength; ++i) key.append(char(random()));
        for (int blocks : {1, 2, 7}) {
            QByteArray plain;
            for (int i = 0; i < blocks * 16; ++i) plain.append(char(random()));
            const QByteArray cipher = EncipherText(plain, key);
            // Whole blocks gain a block of padding; the first ones must match.
            EXPECT_EQ(cipher.left(plain.size()), ReferenceRc6(Repeated(key, 64), plain)) << keyLength << " " << blocks;
            EXPECT_EQ(DecipherText(cipher, key).left(plain.size()), plain);
        }
    }
    // The installation's own key, as every line uses it.
    const QByteArray block = "0:1:2:AreYouActi";
    EXPECT_EQ(EncipherText(block, "39F8E5800F71A012").left(16), ReferenceRc6(Repeated("39F8E5800F71A012", 64), block));
}

TEST(ReferenceCodecs, FileCrcMatchesZlibAndFlagsUnreadableFiles)
{
    QTemporaryDir dir;
    std::mt19937 random(7);
    for (qsizetype size : {0, 1, 65535, 65536, 65537, 300000}) {
        QByteArray bytes(size, '\0');
        for (char& b : bytes) b = char(random());
        const QString path = dir.filePath(QString::number(size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const uLong expected =
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(size));
        EXPECT_EQ(FileCrc32(path), uint32_t(expected)) << size;
    }
    EXPECT_EQ(FileCrc32(dir.filePath(QStringLiteral("missing"))), 0xFFFFFFFFu);
    EXPECT_EQ(CrcText(0xFFFFFFFFu), "4294967295");
}

}  // namespace
}  // namespace kestrava
