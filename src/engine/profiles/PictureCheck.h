#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

namespace kestrava {

// How large a picture may be before anything is decoded.
struct tPictureLimits {
    int64_t maxBytes;
    QSize maxPixels;
};

// The small picture: the byte cap of its transfer, about 4096 x 4096 pixels.
tPictureLimits SmallPictureLimits();
// The big photo: the byte cap of its transfer, about 8192 x 8192 pixels.
tPictureLimits BigPhotoLimits();

// Whether the file is a whole PNG, JPEG, GIF or BMP picture within the
// limits that decodes: data that ends early or fails its checksums is
// refused (see WholePictureFormat). The pixel size is read from the header
// first, so a tiny file that declares a huge picture is refused before any
// memory is taken; decoding runs under an allocation limit and at a reduced
// size.
bool IsSoundPicture(const QString& path, const tPictureLimits& limits);

// The picture decoded to fit in the box (kept in proportion, never
// enlarged), within the limits; a null image when it cannot be. The same
// checks as IsSoundPicture come first.
QImage LoadPictureScaled(const QString& path, const tPictureLimits& limits, QSize box);

}  // namespace kestrava
