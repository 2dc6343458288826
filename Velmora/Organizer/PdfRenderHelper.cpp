#include "Organizer/PdfRenderHelper.h"

#include "Organizer/PdfRenderProtocol.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace velmora::app::PdfRenderHelper {

namespace {

namespace protocol = PdfRenderProtocol;

bool writeAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

int run(int argc, char* argv[])
{
    if (argc < 3)
        return 2;
    QCoreApplication application(argc, argv);
    const QString path = QFile::decodeName(argv[2]);
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return 1;
    const int pageCount = std::min(document.pageCount(), protocol::pageCountLimit);
    protocol::Opened opened;
    opened.pageCount = pageCount;
    // Only the first pages: a document of many pages is measured as its
    // pages are asked for, never all at once.
    for (int page = 0; page < std::min(pageCount, protocol::knownSizesLimit); ++page)
        opened.sizes.append(document.pagePointSize(page));
    if (!writeAll(protocol::openedFrame(opened)))
        return 1;

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const auto request = protocol::parseRequest(QByteArray(line));
        if (!request || request->first >= pageCount)
            return 2;
        protocol::Page page;
        page.index = request->first;
        page.pointSize = document.pagePointSize(page.index);
        QSize pixels = protocol::pixelSize(page.pointSize, request->second);
        if (pixels.isEmpty())
            pixels = QSize(request->second, request->second);
        QImage image(pixels, protocol::pageFormat);
        image.fill(Qt::white);
        // The page's transparent parts show the paper.
        const QImage drawn = document.render(page.index, pixels);
        if (!drawn.isNull()) {
            QPainter painter(&image);
            painter.drawImage(0, 0, drawn);
        }
        page.image = image;
        if (!writeAll(protocol::pageFrame(page)))
            return 1;
    }
    return 0;
}

} // namespace velmora::app::PdfRenderHelper
