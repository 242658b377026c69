#include "profiles/PictureCheck.h"

#include "files/FileDataKind.h"
#include "profiles/PictureStructure.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <mutex>

namespace kestrava {

namespace {

// Megabytes one decoded picture may take: 8192 x 8192 at four bytes a pixel.
constexpr int kAllocationLimitMb = 256;

// The whole file when it is within the byte limit; empty otherwise.
QByteArray ReadWithin(const QString& path, int64_t maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) return {};
    // One byte more than allowed tells a file that grew meanwhile.
    QByteArray bytes = file.read(maxBytes + 1);
    return bytes.size() > maxBytes ? QByteArray() : bytes;
}

bool HeaderFits(QImageReader& reader, const tPictureLimits& limits)
{
    if (!reader.canRead()) return false;
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() && size.width() <= limits.maxPixels.width() &&
           size.height() <= limits.maxPixels.height();
}

void PrepareReader(QImageReader& reader)
{
    // The limit is the process's; set once, before any worker reads.
    static std::once_flag limited;
    std::call_once(limited, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
    reader.setAutoTransform(false);
}

}  // namespace

tPictureLimits SmallPictureLimits()
{
    return {MaxRequestedPayload(tFileDataKind::SmallPicture), QSize(4096, 4096)};
}

tPictureLimits BigPhotoLimits()
{
    return {MaxRequestedPayload(tFileDataKind::BigPhoto), QSize(8192, 8192)};
}

QImage LoadPictureScaled(const QString& path, const tPictureLimits& limits, QSize box)
{
    QByteArray bytes = ReadWithin(path, limits.maxBytes);
    // The decoder is the one of the format whose structure was checked.
    const QByteArray format = WholePictureFormat(bytes);
    if (format.isEmpty()) return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    PrepareReader(reader);
    reader.setDecideFormatFromContent(false);
    if (!HeaderFits(reader, limits)) return {};
    const QSize size = reader.size();
    if (box.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

bool IsSoundPicture(const QString& path, const tPictureLimits& limits)
{
    // Decoding at a small size still runs the whole decoder over the data.
    return !LoadPictureScaled(path, limits, QSize(64, 64)).isNull();
}

}  // namespace kestrava
