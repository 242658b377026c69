#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>
#include <memory>

namespace kestrava {

// The theme library: a Qt binary resource file of PNG pictures, each stored
// as "/Vornelka/<name>.png" (an icon's other sizes as "<name>.<W>x<H>.png",
// a cursor's hot spot in the PNG text "HotSpot" as "x,y"). The birthday
// library holds "/Vornelka_/zbirthday<days>.png". A picture is found by its
// name alone.
//
// The file is memory-mapped while registered: a new theme must replace it by
// rename, never by writing over it.
class tThemeLibrary {
public:
    // Registers the file. Nothing, and a warning in the log, when it is
    // missing or not a resource file; start-up then ends with exit code 1.
    static std::unique_ptr<tThemeLibrary> Load(const QString& file);
    ~tThemeLibrary();

    tThemeLibrary(const tThemeLibrary&) = delete;
    tThemeLibrary& operator=(const tThemeLibrary&) = delete;

    const QString& File() const { return file_; }

private:
    explicit tThemeLibrary(QString file) : file_(std::move(file)) {}
    QString file_;
};

// Folder paths as tFolders::ThemesFolder gives them, without a separator.
QString ThemeLibraryFile(const QString& themesFolder);     // "Vornelka.rcc"
QString BirthdayLibraryFile(const QString& themesFolder);  // "Vornelka_.rcc"

// The resource path of a picture; variant is a size such as "16x16".
QString ThemePicturePath(QStringView name, QStringView variant = {});
bool ThemeHas(QStringView name);

// The stored bytes of the picture; empty when the theme has none.
QByteArray ThemeResource(QStringView name);

// Width and height from the first bytes of a PNG file. False, leaving both
// unchanged, when the bytes are not the start of one.
bool PngHeaderSize(const QByteArray& head, int& width, int& height);
// The same for a theme picture, read from the header alone.
bool ThemePngSize(QStringView name, int& width, int& height);

// The decoded picture. A picture the theme lacks, or cannot decode, gives an
// empty image and a warning in the log: the window shows without it.
QImage LoadThemePng(QStringView name);
// A PNG file (a theme picture's other size, a status image) decoded without
// asking the image plug-ins; empty when unreadable.
QImage ReadPngFile(const QString& path);

}  // namespace kestrava
