#pragma once
#include "ThemeManifest.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace kestrava {

// Draws the pictures of the list from SVG files: the theme's own, and those
// of a freedesktop icon theme laid out as <context>/<size>/<name>.svg, where
// the design made for the size nearest above the wanted one is taken.
class tPictureRenderer {
public:
    tPictureRenderer(QString ownFolder, QString iconTheme);

    // The picture at one of its sizes; faults are appended to errors.
    QImage Render(const tPicture& picture, const tPictureSize& size, QStringList& errors) const;

    // The SVG file a layer's source names at the wanted size; empty when none.
    QString Resolve(const QString& source, int pixels) const;

private:
    QString own_;
    QString icons_;
};

}  // namespace kestrava
