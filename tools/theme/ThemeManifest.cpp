/*
 * Parses the theme picture list line by line into named sections, recording every fault with file
 * and line number and carrying on instead of stopping. ReadManifest removes comments, keeps the
 * current section from the last "[...]" header and splits each line into words. ParseSize and
 * ParseLayer turn single words into a tPictureSize and a tLayer. A picture is stored even when its
 * line had faults, so callers must check errors before trusting the result.
 */
#include "ThemeManifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace kestrava {

namespace {

bool ParseSize(const QString& text, tPictureSize& size)
{
    // "16" gives a 16x16 canvas with content 16; "32x24" gives content 24, the smaller side;
    // "48x48:40" gives content 40.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:x(\\d+))?(?::(\\d+))?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return false;
    const int w = match.captured(1).toInt();
    const int h = match.captured(2).isEmpty() ? w : match.captured(2).toInt();
    size.canvas = QSize(w, h);
    size.content = match.captured(3).isEmpty() ? std::min(w, h) : match.captured(3).toInt();
    // The fields are filled before the check, so a refused size still carries its values. Each
    // side must be 1..1024.
    return w > 0 && h > 0 && w <= 1024 && h <= 1024 && size.content > 0;
}

bool ParseLayer(const QString& text, tLayer& layer)
{
    // With no "@", indexOf gives -1 and left(-1) keeps the whole word as the source.
    const int at = text.indexOf(u'@');
    layer.source = text.left(at);
    if (!layer.source.contains(u'/')) return false;
    if (at < 0) return true;
    const QStringList parts = text.mid(at + 1).split(u',');
    if (parts.size() != 3) return false;
    bool ok[3];
    layer.place = QRectF(parts[0].toDouble(&ok[0]), parts[1].toDouble(&ok[1]), parts[2].toDouble(&ok[2]), 0);
    layer.place.setHeight(layer.place.width());
    layer.placed = true;
    return ok[0] && ok[1] && ok[2] && layer.place.width() > 0;
}

}  // namespace

tManifest ReadManifest(const QString& file, QStringList& errors)
{
    tManifest manifest;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errors << QStringLiteral("%1: cannot be read").arg(file);
        return manifest;
    }
    QTextStream stream(&in);
    QString section;
    static const QStringList kinds{QStringLiteral("bitmap"), QStringLiteral("icon"), QStringLiteral("cursor"),
                                   QStringLiteral("png")};
    for (int number = 1; !stream.atEnd(); ++number) {
        QString line = stream.readLine();
        // A "#" anywhere cuts the rest of the line; with no "#", left(-1) keeps it all.
        line = line.left(line.indexOf(u'#')).trimmed();
        if (line.isEmpty()) continue;
        const auto fault = [&](const QString& what) {
            errors << QStringLiteral("%1:%2: %3").arg(file).arg(number).arg(what);
        };
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[]" sets an empty section, so the pictures after it are reported as coming before
            // any section.
            section = line.mid(1, line.size() - 2);
            continue;
        }
        if (section.isEmpty()) {
            fault(QStringLiteral("a picture before any section"));
            continue;
        }
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (words.size() < 4) {
            fault(QStringLiteral("expected: name kind sizes layers"));
            continue;
        }
        // Hot spot (-1,-1) means none. The line number is kept for messages when the picture is
        // drawn.
        tPicture picture{words[0], words[1], {}, {}, {-1, -1}, number};
        if (!kinds.contains(picture.kind)) fault(QStringLiteral("unknown kind ") + picture.kind);
        for (const QString& text : words[2].split(u',')) {
            tPictureSize size;
            if (!ParseSize(text, size)) fault(QStringLiteral("bad size ") + text);
            // Sizes and layers that fail to parse are still stored.
            picture.sizes.push_back(size);
        }
        for (int i = 3; i < words.size(); ++i) {
            if (words[i].startsWith(QStringLiteral("hotspot="))) {
                const QStringList xy = words[i].mid(8).split(u',');
                // "hotspot=3,4" gives (3,4). toInt turns a non-number into 0, which passes; a
                // wrong count of parts or a negative value is refused.
                if (xy.size() == 2) picture.hotSpot = QPoint(xy[0].toInt(), xy[1].toInt());
                if (xy.size() != 2 || picture.hotSpot.x() < 0 || picture.hotSpot.y() < 0)
                    fault(QStringLiteral("bad hot spot ") + words[i]);
                continue;
            }
            tLayer layer;
            if (!ParseLayer(words[i], layer)) fault(QStringLiteral("bad layer ") + words[i]);
            picture.layers.push_back(layer);
        }
        if (picture.layers.empty()) fault(QStringLiteral("no layer"));
        // A cursor must have a hot spot, and any other kind must not.
        if ((picture.kind == u"cursor") != (picture.hotSpot.x() >= 0))
            fault(QStringLiteral("a cursor, and only a cursor, has a hot spot"));
        manifest.sections[section].push_back(picture);
    }
    return manifest;
}

}  // namespace kestrava
