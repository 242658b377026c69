#include "ui/PictureFile.h"

#include "base/RegularFile.h"

#include <QFile>
#include <QImageReader>

namespace kestrava {

bool IsGifPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".gif"), Qt::CaseSensitive);
}

bool LoadPictureFile(QImage& picture, const QString& path)
{
    // A picture may be a link (a background the user picked), never a FIFO.
    QFile file(path);
    if (OpenRegularFile(file, QIODevice::ReadOnly, tLinks::Follow) != tFileCheck::Regular) return false;
    QImageReader reader(&file, IsGifPath(path) ? QByteArray("gif") : QByteArray());
    const QSize size = reader.size();
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return false;
    QImage decoded;
    if (!reader.read(&decoded)) return false;
    picture = std::move(decoded);
    return true;
}

}  // namespace kestrava
