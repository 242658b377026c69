#pragma once
#include <QByteArray>

namespace kestrava {

// The format of a picture file whose structure is whole: "png", "jpeg",
// "gif" or "bmp", found from the content; empty for anything else.
//
// A decoder fills data that ends early with grey and only warns, so the
// structure is walked before anything is decoded: a PNG's chunks each with
// its CRC-32, up to IEND; a JPEG's segments and its scans up to the end
// marker; a GIF's blocks up to the trailer; a BMP's pixel rows within the
// file. Bytes after the end are allowed: some programs append their own.
QByteArray WholePictureFormat(const QByteArray& bytes);

}  // namespace kestrava
