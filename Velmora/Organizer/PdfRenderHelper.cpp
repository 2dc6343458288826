#include "Organizer/PdfRenderHelper.h"

#include "Organizer/PdfRenderProtocol.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::app::PdfRenderHelper {

namespace {

namespace protocol = PdfRenderProtocol;

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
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
    // Frames go to the window through a descriptor of their own; anything a
    // library prints on standard output lands on standard error instead of
    // in the middle of a frame.
    const int frames = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (frames < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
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
    if (!writeAll(frames, protocol::openedFrame(opened)))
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
        if (!writeAll(frames, protocol::pageFrame(page)))
            return 1;
    }
    return 0;
}

} // namespace velmora::app::PdfRenderHelper
