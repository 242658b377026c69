// Build step: renders the theme's picture list into PNG files and writes one
// resource list (.qrc) per section, for rcc to pack. Fails, naming each one,
// when a picture the program asks for is missing or cannot be drawn.
#include "ThemeManifest.h"
#include "ThemeRender.h"
#include "ui/StatusImages.h"
#include "ui/ThemeNames.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>
#include <set>

using namespace kestrava;

namespace {

// Gives the text form that CheckRequired compares against a picture's kind. An enum value not
// handled here gives an empty string, which CheckRequired treats as "any kind".
QString KindName(tThemeKind kind)
{
    switch (kind) {
        case tThemeKind::Bitmap:
            return QStringLiteral("bitmap");
        case tThemeKind::Icon:
            return QStringLiteral("icon");
        case tThemeKind::Cursor:
            return QStringLiteral("cursor");
        case tThemeKind::Png:
            return QStringLiteral("png");
    }
    return {};
}

// The names each section must hold, with the kind they must have (empty:
// any kind).
std::map<QString, std::vector<std::pair<QString, QString>>> Required()
{
    std::map<QString, std::vector<std::pair<QString, QString>>> required;
    for (const tThemeName& entry : kThemeNames)
        required[QStringLiteral("Vornelka")].emplace_back(
            QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())), KindName(entry.kind));
    // Birthday names are the prefix plus the day number, from 0 to kBirthdayPictures - 1. A prefix
    // P with three pictures gives P0, P1 and P2.
    for (int days = 0; days < kBirthdayPictures; ++days)
        required[QStringLiteral("Vornelka_")].emplace_back(
            QString::fromLatin1(kBirthdayPrefix.data(), qsizetype(kBirthdayPrefix.size())) + QString::number(days),
            QString());
    // Both status lists feed the same section, so their names share one missing list and one
    // duplicate check.
    for (int i = 0; i < IconList::Count; ++i)
        required[QStringLiteral("StatusImages")].emplace_back(
            QString::fromStdString(StatusImageName(IconList::Name, i)), QString());
    for (int i = 0; i < xStatusesList::Count; ++i)
        required[QStringLiteral("StatusImages")].emplace_back(
            QString::fromStdString(StatusImageName(xStatusesList::Name, i)), QString());
    return required;
}

void CheckRequired(const tManifest& manifest, QStringList& errors)
{
    // Required() is keyed by a std::map, so sections are checked, and their errors listed, in
    // sorted name order.
    for (const auto& [section, names] : Required()) {
        const auto found = manifest.sections.find(section);
        QStringList missing;
        for (const auto& [name, kind] : names) {
            const tPicture* picture = nullptr;
            // A section absent from the manifest leaves every name unmatched, so all of its names
            // are reported missing. When a name repeats, the last entry is the one whose kind is
            // checked.
            if (found != manifest.sections.end())
                for (const tPicture& p : found->second)
                    if (p.name == name) picture = &p;
            if (!picture)
                missing << name;
            else if (!kind.isEmpty() && picture->kind != kind)
                errors << QStringLiteral("line %1: %2 must be a %3").arg(picture->line).arg(name, kind);
        }
        if (!missing.isEmpty())
            errors << QStringLiteral("[%1] lacks %2 pictures: %3")
                          .arg(section)
                          .arg(missing.size())
                          .arg(missing.join(u' '));
    }
    // The duplicate check runs over every manifest section, not just the required ones. It reports
    // each repeat at that later entry's line.
    for (const auto& [section, pictures] : manifest.sections) {
        std::set<QString> seen;
        for (const tPicture& p : pictures)
            if (!seen.insert(p.name).second)
                errors << QStringLiteral("line %1: %2 listed twice").arg(p.line).arg(p.name);
    }
}

// Size 0 keeps the plain name and every later size adds its canvas, so a picture "tray" whose
// second size has a 32x32 canvas also yields "tray.32x32.png".
QString FileName(const tPicture& picture, size_t sizeIndex)
{
    if (sizeIndex == 0) return picture.name + QStringLiteral(".png");
    const QSize canvas = picture.sizes[sizeIndex].canvas;
    return QStringLiteral("%1.%2x%3.png").arg(picture.name).arg(canvas.width()).arg(canvas.height());
}

bool WriteQrc(const QString& file, const QString& section, const QStringList& names)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed run
    // leaves any earlier list in place.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream text(&out);
    text << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/" << section << "\">\n";
    // Each entry's path, section/name, is relative to the .qrc, which sits beside the section
    // folder. Its alias puts the image at /section/name in the resources.
    for (const QString& name : names)
        text << "  <file alias=\"" << name << "\">" << section << '/' << name << "</file>\n";
    text << "</qresource>\n</RCC>\n";
    text.flush();
    return out.commit();
}

}  // namespace

// Errors are gathered rather than stopping the run, so one run reports every problem. The exit
// code is 2 for bad usage, 1 if anything failed and 0 otherwise.
int main(int argc, char** argv)
{
    // Rendering needs no screen; the icon theme's files use CSS that Qt Svg
    // only partly knows, and its remarks are not faults of ours.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    // The platform is chosen when the application is constructed, so the environment variable must
    // be set before this line.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The arguments include the program name, so five entries means four given arguments.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: kestrava-theme LIST OWN_FOLDER ICON_THEME OUT_FOLDER\n");
        return 2;
    }
    QStringList errors;
    const tManifest manifest = ReadManifest(args[1], errors);
    CheckRequired(manifest, errors);
    const tPictureRenderer renderer(args[2], args[3]);
    const QString out = args[4];

    for (const auto& [section, pictures] : manifest.sections) {
        // The run goes on after a failed mkpath; every save into that folder then fails and adds
        // its own error.
        if (!QDir().mkpath(out + u'/' + section)) errors << QStringLiteral("cannot create ") + out + u'/' + section;
        QStringList files;
        for (const tPicture& picture : pictures)
            for (size_t i = 0; i < picture.sizes.size(); ++i) {
                // Render reports its own failures into errors. Its result is saved whatever it
                // holds.
                const QImage image = renderer.Render(picture, picture.sizes[i], errors);
                const QString name = FileName(picture, i);
                if (!image.save(out + u'/' + section + u'/' + name, "PNG"))
                    errors << QStringLiteral("cannot write ") + name;
                // The name is listed even when saving failed, so the .qrc names every expected
                // file.
                files << name;
            }
        if (!WriteQrc(out + u'/' + section + QStringLiteral(".qrc"), section, files))
            errors << QStringLiteral("cannot write the list of ") + section;
    }
    for (const QString& error : errors) std::fprintf(stderr, "kestrava-theme: %s\n", qPrintable(error));
    return errors.isEmpty() ? 0 : 1;
}
