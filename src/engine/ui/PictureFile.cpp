#include "ui/PictureFile.h"

#include <QFileInfo>
#include <QImageReader>

namespace kestrava {

bool IsGifPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".gif"), Qt::CaseSensitive);
}

bool LoadPictureFile(QImage& picture, const QString& path)
{
    if (!QFileInfo(path).isFile()) return false;
    QImageReader reader(path, IsGifPath(path) ? QByteArray("gif") : QByteArray());
    const QSize size = reader.size();
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return false;
    QImage decoded;
    if (!reader.read(&decoded)) return false;
    picture = std::move(decoded);
    return true;
}

}  // namespace kestrava
