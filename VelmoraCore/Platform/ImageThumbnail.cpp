#include "Platform/ImageThumbnail.h"

#include "Platform/HeifImage.h"

#include <QFile>
#include <QImageReader>
#include <QSize>

#include <sys/stat.h>

namespace velmora::ImageThumbnail {

namespace {

// Only regular files are read: opening a FIFO or a device for reading could
// block the analysis for good.
bool isRegularFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QSize boundedSize(const QSize& size, int maxPixelSize)
{
    if (size.width() <= maxPixelSize && size.height() <= maxPixelSize)
        return size;
    QSize bounded = size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
    return bounded.expandedTo(QSize(1, 1));
}

std::optional<QImage> readWithQt(const QString& path, int maxPixelSize)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A scaled read lets the JPEG decoder skip most of the work.
    if (size.isValid())
        reader.setScaledSize(boundedSize(size, maxPixelSize));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QSize bounded = boundedSize(image.size(), maxPixelSize);
    if (bounded != image.size())
        image = image.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<QImage> readHeif(const QString& path, int maxPixelSize)
{
    std::optional<QImage> image = HeifImage::readSmall(path, maxPixelSize);
    if (!image)
        return std::nullopt;
    return image->scaled(boundedSize(image->size(), maxPixelSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

std::optional<QImage> make(const QString& path, int maxPixelSize)
{
    if (maxPixelSize <= 0 || !isRegularFile(path))
        return std::nullopt;
    // Debian's Qt has no HEIF reader, so HEIF content goes to libheif
    // whatever the file's name says.
    if (HeifImage::looksLikeHeif(path))
        return readHeif(path, maxPixelSize);
    return readWithQt(path, maxPixelSize);
}

qint64 pixelCount(const QString& path)
{
    if (!isRegularFile(path))
        return 0;
    const QSize size = HeifImage::looksLikeHeif(path) ? HeifImage::pixelSize(path) : QImageReader(path).size();
    if (!size.isValid())
        return 0;
    return qint64(size.width()) * qint64(size.height());
}

} // namespace velmora::ImageThumbnail
