/*
 * Sorts one file into a preview kind by checks run in a fixed order: existence, PDF type, image
 * decoding, then plain text. The first that succeeds decides, and `facts`, set beforehand, remains
 * when none does. A picture that fails to decode therefore still gets its chance as text.
 */
#include "Organizer/FilePreviewContent.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace velmora::app {

FilePreviewContent FilePreviewContent::load(const QString& path)
{
    FilePreviewContent content;
    content.path = path;
    const QFileInfo info(path);
    content.name = info.fileName();
    if (!info.exists() || info.isDir()) {
        // A folder exists but leaves here with only path and name, so its size stays 0 and
        // `modified` stays empty.
        content.kind = info.isDir() ? Kind::facts : Kind::missing;
        return content;
    }
    content.kind = Kind::facts;
    content.sizeBytes = info.size();
    content.modified = info.lastModified().toUTC();
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    content.mimeComment = mime.comment();
    // Before the image readers: where Qt's PDF image plugin is installed,
    // it would open the file in this process.
    if (mime.inherits(QStringLiteral("application/pdf"))) {
        content.kind = Kind::pdf;
        return content;
    }

    QImageReader reader(path);
    if (reader.canRead()) {
        reader.setAutoTransform(true);
        // The size comes from the header, before decoding: 4000 x 3000 is decoded at 2048 x 1536.
        // If it is not known, the picture is decoded unscaled.
        const QSize size = reader.size();
        if (size.isValid() && std::max(size.width(), size.height()) > imageLimit)
            reader.setScaledSize(size.scaled(imageLimit, imageLimit, Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (!image.isNull()) {
            content.kind = Kind::image;
            content.image = std::move(image);
            return content;
        }
    }

    if (mime.inherits(QStringLiteral("text/plain"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(textLimit);
            content.kind = Kind::text;
            content.text = QString::fromUtf8(bytes);
            // Exactly 1048576 bytes count as whole, one more as cut.
            content.truncated = content.sizeBytes > textLimit;
        }
    }
    return content;
}

} // namespace velmora::app
