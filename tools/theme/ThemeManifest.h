#pragma once
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace kestrava {

// One size a picture is rendered at: the canvas, and the square inside it
// that the layers are placed in (the canvas's smaller side by default).
struct tPictureSize {
    QSize canvas;
    int content = 0;
};

// One SVG drawn onto the canvas: "own/<file>" from the theme's own folder or
// "<context>/<name>" from the icon theme. Placed in the content square, or in
// a part of it given as fractions (x, y, side).
struct tLayer {
    QString source;
    QRectF place{0, 0, 1, 1};
    bool placed = false;
};

struct tPicture {
    QString name;
    QString kind;  // bitmap, icon, cursor, png
    std::vector<tPictureSize> sizes;
    std::vector<tLayer> layers;
    QPoint hotSpot{-1, -1};
    int line = 0;
};

// The picture list: sections ("[Vornelka]") of lines
//     name kind size[,size...] [hotspot=x,y] layer [layer...]
// where a size is "N", "WxH" or "WxH:C" (C: side of the content square) and
// a layer is "source" or "source@x,y,s". "#" starts a comment.
struct tManifest {
    std::map<QString, std::vector<tPicture>> sections;
};

// Reads the list; every fault of the text is appended to errors.
tManifest ReadManifest(const QString& file, QStringList& errors);

}  // namespace kestrava
