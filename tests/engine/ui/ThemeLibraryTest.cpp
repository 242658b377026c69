/*
 * Tests the theme library and the lookups built on it. PngHeaderSize reads a PNG's width and
 * height from its first 24 bytes, and tThemeLibrary::Load opens a library file or answers null
 * with a warning. LoadThemePng, ThemePngSize, ThemeHas and ThemePicturePath find pictures by name
 * without being passed a library. The built libraries must hold every name in kThemeNames and
 * every birthday picture, and tWarnings catches the log's warnings so the tests can count them.
 */
#include "support/Pictures.h"
#include "ui/MainWindowPictures.h"
#include "ui/ThemeLibrary.h"
#include "ui/ThemeNames.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// PNG signature and IHDR chunk head with the given 32-bit width and height.
QByteArray PngHead(quint32 width, quint32 height)
{
    // The eight signature bytes, the four-byte chunk length 13 and the type "IHDR" make 16 bytes.
    // Width and height follow big-endian, giving the 24 bytes PngHeaderSize needs.
    QByteArray head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    char field[4];
    qToBigEndian(width, field);
    head.append(field, 4);
    qToBigEndian(height, field);
    head.append(field, 4);
    return head;
}

QString Name(std::string_view name)
{
    // A string_view need not end in a null, so its length is passed explicitly.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Collects the log's warnings while it lives.
class tWarnings {
public:
    // Qt takes a plain function pointer with no context, so the warnings go to a static list that
    // any two live instances would share.
    tWarnings() { previous_ = qInstallMessageHandler(&Handler); }
    ~tWarnings()
    {
        qInstallMessageHandler(previous_);
        // Clearing the list on destruction keeps one test's warnings out of the next.
        seen_.clear();
    }
    static QStringList& Seen() { return seen_; }

private:
    static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Only warning texts are kept; debug, info, critical and fatal messages are dropped.
        if (type == QtWarningMsg) seen_ << text;
    }
    static inline QStringList seen_;
    QtMessageHandler previous_;
};

}  // namespace

TEST(PngHeaderSize, ReadsTheHeaderOrLeavesTheSizeAlone)
{
    struct tCase {
        const char* what;
        QByteArray head;
        bool ok;
        int width, height;
    };
    const QByteArray real = PngOf({300, 20});
    // 24 bytes are enough and 23 are not. 70000 and 65536 need more than 16 bits, and 0x80000000
    // exceeds the largest side the PNG format allows, 2^31 − 1.
    const tCase cases[] = {
        {"a real file", real, true, 300, 20},
        {"the first 24 bytes suffice", real.left(24), true, 300, 20},
        {"sides above 16 bits are whole", PngHead(70000, 65536), true, 70000, 65536},
        {"cut before the height", real.left(23), false, -1, -1},
        {"empty", QByteArray(), false, -1, -1},
        {"another format", QByteArray("GIF89a").append(30, '\1'), false, -1, -1},
        {"damaged signature", QByteArray(real).replace(1, 1, "Q"), false, -1, -1},
        {"side beyond the format's limit", PngHead(0x80000000u, 1), false, -1, -1},
    };
    for (const tCase& c : cases) {
        // Presetting -1 shows that a refused header leaves both outputs untouched.
        int width = -1, height = -1;
        EXPECT_EQ(PngHeaderSize(c.head, width, height), c.ok) << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
    }
}

TEST(ThemeLibrary, MissingOrDamagedFileIsRefused)
{
    QTemporaryDir dir;
    tWarnings warnings;
    // The first Load finds no file at all and the second finds a PNG, which is not a library;
    // together they must log exactly two warnings.
    EXPECT_EQ(tThemeLibrary::Load(ThemeLibraryFile(dir.path())), nullptr);
    QFile junk(ThemeLibraryFile(dir.path()));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(PngOf({4, 4}));
    junk.close();
    EXPECT_EQ(tThemeLibrary::Load(junk.fileName()), nullptr);
    EXPECT_EQ(tWarnings::Seen().size(), 2) << tWarnings::Seen().join(u'\n').toStdString();
}

class BuiltTheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lookups in these tests take no library argument; the unique pointers keep both
        // loaded libraries alive through each test.
        theme = tThemeLibrary::Load(ThemeLibraryFile(BuiltThemesFolder()));
        birthday = tThemeLibrary::Load(BirthdayLibraryFile(BuiltThemesFolder()));
        ASSERT_NE(theme, nullptr);
        ASSERT_NE(birthday, nullptr);
    }
    std::unique_ptr<tThemeLibrary> theme, birthday;
};

TEST_F(BuiltTheme, HoldsEveryPictureTheWindowsAskFor)
{
    QStringList missing;
    for (const tThemeName& entry : kThemeNames) {
        const QString name = Name(entry.name);
        const QImage picture = LoadThemePng(name);
        // Missing names are collected and reported once at the end, so a single run lists them
        // all.
        if (picture.isNull()) {
            missing << name;
            continue;
        }
        int width = 0, height = 0;
        EXPECT_TRUE(ThemePngSize(name, width, height)) << entry.name;
        EXPECT_EQ(QSize(width, height), picture.size()) << entry.name;
        if (entry.kind == tThemeKind::Cursor) {
            // Cursor pictures must carry a "HotSpot" text entry.
            EXPECT_FALSE(picture.text(QStringLiteral("HotSpot")).isEmpty()) << entry.name;
        }
    }
    // Birthday pictures are named by the prefix followed by a number from 0 to kBirthdayPictures −
    // 1.
    for (int days = 0; days < kBirthdayPictures; ++days) {
        const QString name = Name(kBirthdayPrefix) + QString::number(days);
        if (LoadThemePng(name).isNull()) missing << name;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

TEST_F(BuiltTheme, SizesTheWindowsRelyOn)
{
    const struct {
        const char* name;
        QSize size;
    } cases[] = {
        {"zButtonSetup", {16, 16}},    {"zUnlock", {48, 48}},          {"zNone", {16, 16}},
        {"zIconSmilesLove", {54, 31}}, {"zIconSmilesClose", {27, 27}}, {"zclPointerGreen", {64, 20}},
    };
    for (const auto& c : cases) {
        int width = 0, height = 0;
        EXPECT_TRUE(ThemePngSize(QString::fromLatin1(c.name), width, height)) << c.name;
        EXPECT_EQ(QSize(width, height), c.size) << c.name;
    }
    // Window icons carry the sizes of menus and of task bars.
    EXPECT_TRUE(ThemeHas(QStringLiteral("zIconChat")));
    EXPECT_EQ(QImage(ThemePicturePath(u"zIconChat", u"48x48")).size(), QSize(48, 48));
}

TEST_F(BuiltTheme, ToggleButtonsHaveTwoDifferentPictures)
{
    for (tMainToggle toggle :
         {tMainToggle::ShowGroups, tMainToggle::OnlineContacts, tMainToggle::Sound, tMainToggle::FormInFront}) {
        const QImage on = LoadThemePng(Name(ToggleButtonPicture(toggle, true)));
        const QImage off = LoadThemePng(Name(ToggleButtonPicture(toggle, false)));
        EXPECT_FALSE(on.isNull()) << int(toggle);
        EXPECT_FALSE(off.isNull()) << int(toggle);
        EXPECT_NE(on, off) << int(toggle);
    }
}

TEST_F(BuiltTheme, MissingPictureIsEmptyWithAWarning)
{
    tWarnings warnings;
    EXPECT_TRUE(LoadThemePng(u"zNoSuchPicture").isNull());
    // The preset 7 and 8 show that a missing picture leaves the outputs alone. The two lookups
    // together log exactly one warning, and it names the picture.
    int width = 7, height = 8;
    EXPECT_FALSE(ThemePngSize(u"zNoSuchPicture", width, height));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 8);
    ASSERT_EQ(tWarnings::Seen().size(), 1);
    EXPECT_TRUE(tWarnings::Seen().front().contains(QStringLiteral("zNoSuchPicture")));
}

// The library is mapped: a new theme that replaces the file by rename leaves
// the running program's pictures intact.
TEST(ThemeReplacement, RenameOverTheMappedFileKeepsThePictures)
{
    QTemporaryDir dir;
    const QString file = ThemeLibraryFile(dir.path());
    // The test loads a copy, so replacing it leaves alone the built library that the other tests
    // use.
    ASSERT_TRUE(QFile::copy(ThemeLibraryFile(BuiltThemesFolder()), file));
    const auto theme = tThemeLibrary::Load(file);
    ASSERT_NE(theme, nullptr);
    const QImage before = LoadThemePng(u"zStartupLogo");
    ASSERT_FALSE(before.isNull());

    const QString replacement = file + QStringLiteral(".new");
    ASSERT_TRUE(QFile::copy(BirthdayLibraryFile(BuiltThemesFolder()), replacement));
    // The rename replaces the directory entry with another library's file. The picture loaded
    // afterwards must still equal the one read before, so the running program keeps seeing the old
    // content.
    ASSERT_EQ(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file).constData()), 0);
    EXPECT_EQ(LoadThemePng(u"zStartupLogo"), before);
}
