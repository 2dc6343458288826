/*
 * Turns the messages between the window and its PDF helper into bytes and back. The helper builds
 * frames with openedFrame() and pageFrame() and reads requests with parseRequest(); the window's
 * side writes pageRequest() lines and cuts frames out of a buffer with takeFrame(). Payload fields
 * pass through QDataStream in the order the parsers read them, so a writer and its parser must
 * change together. No state is kept between calls: an incomplete frame stays in the caller's
 * buffer.
 */
#include "Organizer/PdfRenderProtocol.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>
#include <cstring>

namespace velmora::app::PdfRenderProtocol {

namespace {

// Page sizes beyond this many points (about 5 m) are not pages.
constexpr double pointLimit = 14400;

QByteArray frame(FrameKind kind, const QByteArray& payload)
{
    // The two words below are 4 bytes each and fill all 8 header bytes, so none stays
    // uninitialized.
    QByteArray bytes(headerBytes, Qt::Uninitialized);
    const quint32 words[2] = {quint32(kind), quint32(payload.size())};
    std::memcpy(bytes.data(), words, sizeof words);
    bytes.append(payload);
    return bytes;
}

QSizeF readSize(QDataStream& stream)
{
    QSizeF size;
    stream >> size;
    return size;
}

bool parseOpened(const QByteArray& payload, Opened& opened)
{
    QDataStream stream(payload);
    qint32 count = 0;
    qint32 sizeCount = 0;
    stream >> count >> sizeCount;
    // Checked before the loop, so a payload can make it read at most 256 sizes; 4 sizes for 3
    // pages are refused.
    if (stream.status() != QDataStream::Ok || count < 1 || count > pageCountLimit || sizeCount < 0
        || sizeCount > std::min<qint32>(count, knownSizesLimit))
        return false;
    opened.pageCount = count;
    for (qint32 i = 0; i < sizeCount; ++i)
        opened.sizes.append(readSize(stream));
    // Reading past the end only sets the stream's status, so one test after the loop covers every
    // size.
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

bool parsePage(const QByteArray& payload, Page& page)
{
    QDataStream stream(payload);
    qint32 index = 0;
    qint32 width = 0;
    qint32 height = 0;
    stream >> index;
    page.pointSize = readSize(stream);
    stream >> width >> height;
    // The area is computed in 64 bits, since an int product of two large sides could overflow and
    // slip under the limit.
    if (stream.status() != QDataStream::Ok || index < 0 || index >= pageCountLimit || width < 1 || height < 1
        || width > pageWidthLimit || qint64(width) * height > pagePixelsLimit)
        return false;
    const qint64 pixelBytes = qint64(width) * height * 4;
    const qint64 offset = stream.device()->pos();
    // The copy below reads exactly this many bytes: a 100 by 50 page needs 20000, and one more or
    // less is refused.
    if (payload.size() - offset != pixelBytes)
        return false;
    page.index = index;
    QImage image(width, height, pageFormat);
    if (image.isNull())
        return false;
    const char* pixels = payload.constData() + offset;
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(row), pixels + qint64(row) * width * 4, size_t(width) * 4);
    page.image = std::move(image);
    return true;
}

} // namespace

bool usableSize(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0
        && size.width() <= pointLimit && size.height() <= pointLimit;
}

QSize pixelSize(QSizeF pointSize, int width)
{
    if (!usableSize(pointSize) || width < 1)
        return {};
    double w = std::min(width, pageWidthLimit);
    double h = w * pointSize.height() / pointSize.width();
    // Both sides shrink by the square root of the excess, which keeps the proportions. A 100 by
    // 1000 point page at width 4096 would be 40960 high, ten times the limit; the scale of about
    // 0.316 makes it 1295 by 12952.
    if (w * h > double(pagePixelsLimit)) {
        const double scale = std::sqrt(double(pagePixelsLimit) / (w * h));
        w *= scale;
        h *= scale;
    }
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

QByteArray openedFrame(const Opened& opened)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << qint32(opened.pageCount) << qint32(opened.sizes.size());
    for (const QSizeF size : opened.sizes)
        stream << size;
    return frame(FrameKind::opened, payload);
}

QByteArray pageFrame(const Page& page)
{
    const QImage image = page.image.convertToFormat(pageFormat);
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << qint32(page.index) << page.pointSize << qint32(image.width()) << qint32(image.height());
    // Raw data carries no length prefix; parsePage() expects nothing but pixels after the height.
    for (int row = 0; row < image.height(); ++row)
        stream.writeRawData(reinterpret_cast<const char*>(image.constScanLine(row)), image.width() * 4);
    return frame(FrameKind::page, payload);
}

QByteArray pageRequest(int index, int width)
{
    return QByteArray::number(index) + ' ' + QByteArray::number(width) + '\n';
}

std::optional<std::pair<int, int>> parseRequest(const QByteArray& line)
{
    // "3 800" gives page 3 at width 800, while a doubled space makes a third field and is refused.
    // The page count is unknown here, so the caller checks the index against it.
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 2)
        return std::nullopt;
    bool indexOk = false;
    bool widthOk = false;
    const int index = fields[0].toInt(&indexOk);
    const int width = fields[1].toInt(&widthOk);
    if (!indexOk || !widthOk || index < 0 || width < 1 || width > pageWidthLimit)
        return std::nullopt;
    return std::pair {index, width};
}

bool takeFrame(QByteArray& buffer, std::optional<Frame>& frame)
{
    frame.reset();
    if (buffer.size() < headerBytes)
        return true;
    quint32 words[2];
    std::memcpy(words, buffer.constData(), sizeof words);
    // Tested before waiting for the payload, so an oversized length is refused at once instead of
    // letting the buffer grow towards it.
    if (words[1] > frameLimit)
        return false;
    if (buffer.size() < headerBytes + qsizetype(words[1]))
        return true;
    const QByteArray payload = buffer.mid(headerBytes, words[1]);
    // Taken out before parsing, so following frames move to the front; one call yields at most one
    // frame.
    buffer.remove(0, headerBytes + words[1]);
    Frame made;
    switch (words[0]) {
    case quint32(FrameKind::opened):
        made.kind = FrameKind::opened;
        if (!parseOpened(payload, made.opened))
            return false;
        break;
    case quint32(FrameKind::page):
        made.kind = FrameKind::page;
        if (!parsePage(payload, made.page))
            return false;
        break;
    default: return false;
    }
    frame = std::move(made);
    return true;
}

} // namespace velmora::app::PdfRenderProtocol
