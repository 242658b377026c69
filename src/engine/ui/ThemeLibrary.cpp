/*
 * Reads the theme's PNG pictures from a registered Qt resource file. tThemeLibrary::Load registers
 * the file and the destructor unregisters it, so pictures resolve only while that object lives.
 * ThemePicturePath turns a name into a resource path, which ThemeHas, ThemeResource, ThemePngSize
 * and LoadThemePng all go through. Decoding is fixed to PNG by ReadPng.
 */
#include "ui/ThemeLibrary.h"

#include "ui/ThemeNames.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QResource>
#include <QtEndian>

namespace kestrava {

namespace {

Q_LOGGING_CATEGORY(lcTheme, "kestrava.theme")

}  // namespace

std::unique_ptr<tThemeLibrary> tThemeLibrary::Load(const QString& file)
{
    // Checked first so that a missing file and one that cannot be registered give different log
    // lines.
    if (!QFileInfo(file).isFile()) {
        qCWarning(lcTheme).noquote() << "Theme library missing:" << file;
        return nullptr;
    }
    if (!QResource::registerResource(file)) {
        qCWarning(lcTheme).noquote() << "Theme library cannot be loaded:" << file;
        return nullptr;
    }
    return std::unique_ptr<tThemeLibrary>(new tThemeLibrary(file));
}

tThemeLibrary::~tThemeLibrary()
{
    QResource::unregisterResource(file_);
}

QString ThemeLibraryFile(const QString& themesFolder)
{
    return themesFolder + QStringLiteral("/Vornelka.rcc");
}

QString BirthdayLibraryFile(const QString& themesFolder)
{
    return themesFolder + QStringLiteral("/Vornelka_.rcc");
}

QString ThemePicturePath(QStringView name, QStringView variant)
{
    // Each library's pictures lie in a folder named after it.
    const bool birthday = name.startsWith(QLatin1StringView(kBirthdayPrefix.data(), qsizetype(kBirthdayPrefix.size())));
    // E.g. name "zButtonSetup" with variant "16x16" gives ":/Vornelka/zButtonSetup.16x16.png".
    QString path = birthday ? QStringLiteral(":/Vornelka_/") : QStringLiteral(":/Vornelka/");
    path += name;
    if (!variant.isEmpty()) {
        path += u'.';
        path += variant;
    }
    return path + QStringLiteral(".png");
}

bool ThemeHas(QStringView name)
{
    return QResource(ThemePicturePath(name)).isValid();
}

QByteArray ThemeResource(QStringView name)
{
    const QResource resource(ThemePicturePath(name));
    if (!resource.isValid()) return {};
    // The bytes come back uncompressed whether or not the resource file stored them compressed.
    return resource.uncompressedData();
}

bool PngHeaderSize(const QByteArray& head, int& width, int& height)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // Signature, chunk length, "IHDR", then the 32-bit width and height.
    if (head.size() < 24 || !head.startsWith(QByteArrayView(kSignature, 8))) return false;
    // Width sits at bytes 16..19 and height at 20..23: 8 signature bytes, 4 of length, 4 of
    // "IHDR".
    const quint32 w = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 h = qFromBigEndian<quint32>(head.constData() + 20);
    // The format allows at most 2^31 - 1; anything larger is damage.
    if (w > quint32(INT32_MAX) || h > quint32(INT32_MAX)) return false;
    width = int(w);
    height = int(h);
    return true;
}

bool ThemePngSize(QStringView name, int& width, int& height)
{
    // A missing picture gives empty bytes, so the header check fails and both values stay
    // unchanged.
    return PngHeaderSize(ThemeResource(name).left(24), width, height);
}

static QImage ReadPng(QIODevice* device)
{
    // The format is known: without this the reader loads every image
    // plug-in to ask each whether it wants PNG, which costs start time and
    // memory for nothing.
    QImageReader reader(device, "png");
    // With detection off, content in another format fails to decode instead of being read as that
    // format.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage ReadPngFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return ReadPng(&file);
}

QImage LoadThemePng(QStringView name)
{
    const QByteArray bytes = ThemeResource(name);
    // Empty covers both a picture the theme lacks and an empty resource.
    if (bytes.isEmpty()) {
        qCWarning(lcTheme).noquote() << "Theme picture missing:" << name;
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage picture = ReadPng(&buffer);
    if (picture.isNull()) qCWarning(lcTheme).noquote() << "Theme picture cannot be decoded:" << name;
    return picture;
}

}  // namespace kestrava
