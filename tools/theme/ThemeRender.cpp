/*
 * Draws one list picture at one size. Render centres the content square in the canvas, maps each
 * layer's fractional place into it, asks Resolve for the SVG that suits the box's width in pixels,
 * and paints it. A layer whose file is missing or does not load becomes an error line and is
 * skipped, so the image is still returned. A cursor's hot spot is stored as the image text
 * "HotSpot".
 */
#include "ThemeRender.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace kestrava {

tPictureRenderer::tPictureRenderer(QString ownFolder, QString iconTheme)
    : own_(std::move(ownFolder)), icons_(std::move(iconTheme))
{
}

QString tPictureRenderer::Resolve(const QString& source, int pixels) const
{
    const int slash = source.indexOf(u'/');
    const QString context = source.left(slash);
    const QString name = source.mid(slash + 1) + QStringLiteral(".svg");
    if (context == u"own") {
        // "own/logo" resolves to <own folder>/logo.svg if that file exists; otherwise the result
        // is empty.
        const QString path = own_ + u'/' + name;
        return QFileInfo::exists(path) ? path : QString();
    }
    // Sizes with a design of this name, smallest first; "16@2x" and
    // "symbolic" are other renderings and not taken.
    std::vector<int> sizes;
    // Only folders named by a number and holding the file count as sizes.
    for (const QString& dir : QDir(icons_ + u'/' + context).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int size = dir.toInt(&number);
        if (number && QFileInfo::exists(icons_ + u'/' + context + u'/' + dir + u'/' + name)) sizes.push_back(size);
    }
    if (sizes.empty()) return {};
    std::sort(sizes.begin(), sizes.end());
    const auto fit = std::lower_bound(sizes.begin(), sizes.end(), pixels);
    // lower_bound picks the smallest size at or above the wanted one. With {16, 22, 32, 48}, 24
    // pixels gives 32, and 64 gives 48, the largest.
    const int chosen = fit != sizes.end() ? *fit : sizes.back();
    return icons_ + u'/' + context + u'/' + QString::number(chosen) + u'/' + name;
}

QImage tPictureRenderer::Render(const tPicture& picture, const tPictureSize& size, QStringList& errors) const
{
    QImage canvas(size.canvas, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Whole pixels, so that a design made for its size stays sharp.
    const QRectF square((size.canvas.width() - size.content) / 2, (size.canvas.height() - size.content) / 2,
                        size.content, size.content);
    for (const tLayer& layer : picture.layers) {
        QRectF box(square.x() + layer.place.x() * square.width(), square.y() + layer.place.y() * square.height(),
                   layer.place.width() * square.width(), layer.place.height() * square.height());
        // The box width is rounded, so 15.6 pixels looks for a 16-pixel design.
        const QString file = Resolve(layer.source, int(std::lround(box.width())));
        QSvgRenderer svg;
        if (file.isEmpty() || !svg.load(file)) {
            errors
                << QStringLiteral("line %1: %2: no picture for %3").arg(picture.line).arg(picture.name, layer.source);
            continue;
        }
        // Artwork drawn for the canvas's own shape (backgrounds, logos) fills
        // it; everything else keeps its proportions inside its box.
        const QSizeF view = svg.viewBoxF().size();
        const double aspect = view.width() / view.height();
        const double canvasAspect = double(size.canvas.width()) / size.canvas.height();
        // Only for layers without an "@" place: a viewBox whose aspect is within 0.02 of the
        // canvas aspect is drawn over the whole canvas, not just the content square.
        if (!layer.placed && std::abs(aspect - canvasAspect) < 0.02) box = QRectF(QPointF(0, 0), size.canvas);
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        svg.render(&painter, box);
    }
    painter.end();
    // Kept as image text so that the hot spot can travel with the saved image.
    if (picture.hotSpot.x() >= 0)
        canvas.setText(QStringLiteral("HotSpot"),
                       QStringLiteral("%1,%2").arg(picture.hotSpot.x()).arg(picture.hotSpot.y()));
    return canvas;
}

}  // namespace kestrava
