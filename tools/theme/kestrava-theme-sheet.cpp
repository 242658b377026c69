// Draws every picture of the theme and of the status image lists at 16 and
// 48 pixels (or magnified), with its name, into one PNG: the sheet to look at after a change
// of the pictures (run it on a real display or under xvfb-run).
//     kestrava-theme-sheet OUT.png [THEMES_FOLDER]
#include "ui/StatusIcons.h"
#include "ui/ThemeLibrary.h"
#include "ui/ThemeNames.h"
#include "ui/ThemePictures.h"

#include <QApplication>
#include <QPainter>
#include <cstdio>

using namespace kestrava;

namespace {

struct tEntry {
    QString name;
    QIcon icon;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kestrava-theme-sheet OUT.png [THEMES_FOLDER]\n");
        return 2;
    }
    const QString folder = args.size() > 2 ? args[2] : app.applicationDirPath() + QStringLiteral("/Themes");
    const auto theme = tThemeLibrary::Load(ThemeLibraryFile(folder));
    const auto birthday = tThemeLibrary::Load(BirthdayLibraryFile(folder));
    if (!theme || !birthday) return 1;

    std::vector<tEntry> entries;
    for (const tThemeName& entry : kThemeNames) {
        const QString name = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
        entries.push_back({name, ThemeIcon(name)});
    }
    for (int days = 0; days < kBirthdayPictures; ++days) {
        const QString name = QStringLiteral("zbirthday%1").arg(days);
        entries.push_back({name, ThemeIcon(name)});
    }
    for (int i = 0; i < IconList::Count; ++i)
        entries.push_back({QStringLiteral("IconList %1").arg(i), QIcon(StatusPixmap(i))});
    for (int i = 0; i < xStatusesList::Count; ++i)
        entries.push_back({QStringLiteral("xStatus %1").arg(i), QIcon(XStatusPixmap(i))});

    const int columns = 10, cellWidth = 150, cellHeight = 76;
    const int rows = int(entries.size() + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
    sheet.fill(QColor(0xef, 0xf0, 0xf1));
    QPainter painter(&sheet);
    QFont font = app.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (size_t i = 0; i < entries.size(); ++i) {
        const QRect cell(int(i % columns) * cellWidth, int(i / columns) * cellHeight, cellWidth, cellHeight);
        painter.fillRect(cell.adjusted(2, 2, -2, -2), Qt::white);
        const QIcon& icon = entries[i].icon;
        if (icon.isNull()) painter.fillRect(cell.adjusted(2, 2, -2, -2), QColor(0xff, 0xc0, 0xc0));
        painter.drawPixmap(cell.x() + 8, cell.y() + 8, icon.pixmap(16, 16));
        // A picture without a 48-pixel form is shown magnified three times,
        // pixel by pixel, to judge how sharp its 16-pixel form is.
        QPixmap large = icon.pixmap(48, 48);
        if (large.width() < 48 && large.height() < 48)
            large = icon.pixmap(16, 16).scaled(48, 48, Qt::KeepAspectRatio, Qt::FastTransformation);
        painter.drawPixmap(cell.x() + 34, cell.y() + 8, large);
        painter.setPen(QColor(0x23, 0x26, 0x29));
        painter.drawText(cell.adjusted(6, 58, -4, 0), Qt::AlignLeft | Qt::AlignTop, entries[i].name);
    }
    painter.end();
    return sheet.save(args[1], "PNG") ? 0 : 1;
}
