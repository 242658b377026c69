#pragma once
#include <QImage>
#include <QString>

namespace kestrava {

// Pictures are photos and backgrounds chosen by the user or received from a
// contact; one larger than this many pixels a side is refused before it is
// decoded, so a small damaged or hostile file cannot claim gigabytes.
inline constexpr int kMaxPictureSide = 8192;

// Reads a picture file into picture (the first frame of an animation). A file
// ending in ".gif" is read as GIF whatever its content; any other by its
// extension, then by its content. False, leaving picture unchanged, when the
// file is missing, too large or cannot be decoded.
bool LoadPictureFile(QImage& picture, const QString& path);

// True when path names a GIF by the rule above.
bool IsGifPath(const QString& path);

}  // namespace kestrava
