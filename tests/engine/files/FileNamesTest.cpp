/*
 * Tests the three name transforms used for transfers. IncomingFileName turns a peer's raw bytes
 * into a stored name. NumberedName adds a " (n)" counter within a byte budget. OutgoingFileName
 * reduces a local name to what the wire line can carry.
 */
#include "base/Cp1251.h"
#include "files/FileNames.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(FileNames, HostileNamesFromPeersBecomePlainNames)
{
    // Ж takes two bytes in UTF-8, so 120 of them make 240 bytes.
    const QString cyrillic120 = QString(120, QChar(0x0416));  // 240 bytes of UTF-8
    // Separators and control characters, tab and DEL included, become "_". Empty, "." and ".."
    // become "file", while "..." stays. The long Cyrillic name is cut to 240 + 5×2 + 5 = 255
    // bytes, keeping ".docx".
    const struct {
        QByteArray sent;
        QString stored;
    } cases[] = {
        {"report.txt", QStringLiteral("report.txt")},
        {"../../etc/passwd", QStringLiteral(".._.._etc_passwd")},
        {"..\\..\\boot.ini", QStringLiteral(".._.._boot.ini")},
        {"/abs", QStringLiteral("_abs")},
        {QByteArray("a\x01"
                    "b\x1f"
                    "c\x7f"
                    "d\tf",
                    9),
         QStringLiteral("a_b_c_d_f")},
        {"", QStringLiteral("file")},
        {".", QStringLiteral("file")},
        {"..", QStringLiteral("file")},
        {"...", QStringLiteral("...")},
        {ToCp1251(QStringLiteral("Отчёт.doc")), QStringLiteral("Отчёт.doc")},
        // Cut on a character boundary, the extension kept.
        {ToCp1251(cyrillic120 + QString(20, u'Я') + QStringLiteral(".docx")),
         cyrillic120 + QString(5, u'Я') + QStringLiteral(".docx")},
        {QByteArray(300, 'a'), QString(255, u'a')},
    };
    for (const auto& c : cases) {
        const QString stored = IncomingFileName(c.sent);
        // The sent bytes are shown in hex because they may not be printable.
        EXPECT_EQ(stored, c.stored) << c.sent.toHex().constData();
        // Besides matching, every result must fit the byte limit and contain no slash.
        EXPECT_LE(stored.toUtf8().size(), kMaxNameBytes);
        EXPECT_FALSE(stored.contains(u'/'));
    }
}

TEST(FileNames, NumberedNamesKeepTheExtensionAndFit)
{
    // Counter 1 leaves the name unchanged, and a name starting with a dot is treated as having no
    // extension.
    EXPECT_EQ(NumberedName(QStringLiteral("a.txt"), 1, 255), QStringLiteral("a.txt"));
    EXPECT_EQ(NumberedName(QStringLiteral("a.txt"), 2, 255), QStringLiteral("a (2).txt"));
    EXPECT_EQ(NumberedName(QStringLiteral("archive"), 13, 255), QStringLiteral("archive (13)"));
    EXPECT_EQ(NumberedName(QStringLiteral(".bashrc"), 2, 255), QStringLiteral(".bashrc (2)"));
    // A 255-byte name with a 251-byte budget must lose characters from its stem, not from its
    // counter or extension.
    const QString numbered = NumberedName(QString(251, u'b') + QStringLiteral(".txt"), 2, 251);
    EXPECT_EQ(numbered.toUtf8().size(), 251);
    EXPECT_TRUE(numbered.endsWith(QStringLiteral(" (2).txt")));
}

TEST(FileNames, OutgoingNamesCarryOnlyWhatTheLineCan)
{
    // Colons, backslashes and newlines become "_". Windows-1251 characters pass as their bytes.
    // Each character outside that set becomes one "_", and the emoji's surrogate pair counts as
    // one character. "?" is kept.
    EXPECT_EQ(OutgoingFileName(QStringLiteral("a:b\\c.txt")), "a_b_c.txt");
    EXPECT_EQ(OutgoingFileName(QStringLiteral("Отчёт №5.doc")), ToCp1251(QStringLiteral("Отчёт №5.doc")));
    EXPECT_EQ(OutgoingFileName(QStringLiteral("日本.txt")), "__.txt");
    EXPECT_EQ(OutgoingFileName(QStringLiteral("smile\U0001F600.png")), "smile_.png");
    EXPECT_EQ(OutgoingFileName(QStringLiteral("why?.txt")), "why?.txt");
    EXPECT_EQ(OutgoingFileName(QStringLiteral("two\nlines")), "two_lines");
}

}  // namespace
}  // namespace kestrava
