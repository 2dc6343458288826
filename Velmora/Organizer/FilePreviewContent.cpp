#include "Organizer/FilePreviewContent.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QThread>

namespace velmora::app {

namespace {

// Opening reads the file's cross-reference table, which for a large or
// damaged file takes a while: that is why it happens here, off the window's
// thread. The pages are drawn later, one by one, by the window's PDF view.
std::shared_ptr<QPdfDocument> openPdf(const QString& path)
{
    auto document = std::make_shared<QPdfDocument>();
    if (document->load(path) != QPdfDocument::Error::None || document->pageCount() < 1)
        return nullptr;
    if (QCoreApplication::instance())
        document->moveToThread(QCoreApplication::instance()->thread());
    return document;
}

} // namespace

FilePreviewContent FilePreviewContent::load(const QString& path)
{
    FilePreviewContent content;
    content.path = path;
    const QFileInfo info(path);
    content.name = info.fileName();
    if (!info.exists() || info.isDir()) {
        content.kind = info.isDir() ? Kind::facts : Kind::missing;
        return content;
    }
    content.kind = Kind::facts;
    content.sizeBytes = info.size();
    content.modified = info.lastModified().toUTC();
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    content.mimeComment = mime.comment();

    QImageReader reader(path);
    if (reader.canRead()) {
        reader.setAutoTransform(true);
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
    if (mime.inherits(QStringLiteral("application/pdf"))) {
        if (auto document = openPdf(path)) {
            content.kind = Kind::pdf;
            content.pageCount = document->pageCount();
            content.pdf = std::move(document);
            return content;
        }
    }
    if (mime.inherits(QStringLiteral("text/plain"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(textLimit);
            content.kind = Kind::text;
            content.text = QString::fromUtf8(bytes);
            content.truncated = content.sizeBytes > textLimit;
        }
    }
    return content;
}

} // namespace velmora::app
