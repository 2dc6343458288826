/*
 * Feeds PdfRenderProtocol's frame, size and request functions with bytes built in memory and
 * checks what comes back. Frames are assembled by hand where a header, count or size has to
 * disagree with the bytes that follow it. takeFrame answers in three ways that the tests tell
 * apart: true with a frame, true without one while bytes are still due, and false for a buffer it
 * refuses. It removes each frame it hands out from the front of the buffer, so one buffer can be
 * read by repeated calls.
 */
#include "Organizer/PdfRenderProtocol.h"

#include <QDataStream>
#include <QIODevice>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace velmora::app {
namespace {

namespace protocol = PdfRenderProtocol;

// A negative declaredLength means the payload's real size, which leaves 0 free to be declared as a
// length of its own.
QByteArray frameOf(quint32 kind, const QByteArray& payload, qint64 declaredLength = -1)
{
    QByteArray bytes(protocol::headerBytes, Qt::Uninitialized);
    // The header words are copied in the machine's own byte order, while the payload fields go
    // through QDataStream, which writes big-endian by default.
    const quint32 words[2] = {kind, quint32(declaredLength >= 0 ? declaredLength : payload.size())};
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes + payload;
}

// A page payload with the given fields and `pixelBytes` bytes of pixels.
QByteArray pagePayload(qint32 index, qint32 width, qint32 height, qint64 pixelBytes)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << index << QSizeF(200, 300) << width << height;
    // Appended raw, because streaming a QByteArray would put its length in front of the pixels.
    // Nothing may be streamed after this point.
    payload.append(QByteArray(pixelBytes, '\x7f'));
    return payload;
}

QByteArray openedPayload(qint32 pages, const QList<QSizeF>& sizes, qint32 declaredSizes)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // The count is written on its own rather than by streaming the list, so it can differ from the
    // number of sizes that follow.
    stream << pages << declaredSizes;
    for (const QSizeF size : sizes)
        stream << size;
    return payload;
}

TEST(PdfRenderProtocolTest, FramesComeThroughWhole)
{
    protocol::Opened opened;
    opened.pageCount = 1200;
    opened.sizes = {QSizeF(612, 792), QSizeF(200, 300)};
    protocol::Page page;
    page.index = 7;
    page.pointSize = QSizeF(200, 300);
    page.image = QImage(10, 15, protocol::pageFormat);
    page.image.fill(QColor(10, 20, 30));
    // One pixel off the fill colour and off the diagonal, so that swapped coordinates or a shifted
    // row would show when the images are compared.
    page.image.setPixel(3, 4, qRgb(200, 100, 50));

    QByteArray buffer = protocol::openedFrame(opened) + protocol::pageFrame(page);
    const QByteArray whole = buffer;
    // Cut anywhere, a frame waits for the rest.
    QByteArray part = whole.left(whole.size() - 1);
    std::optional<protocol::Frame> frame;
    ASSERT_TRUE(protocol::takeFrame(part, frame));
    ASSERT_TRUE(frame);
    // The first call took the opened frame whole; the page frame left behind is one byte short.
    // That is no error, but the frame from the call before must be cleared.
    ASSERT_TRUE(protocol::takeFrame(part, frame));
    EXPECT_FALSE(frame);

    ASSERT_TRUE(protocol::takeFrame(buffer, frame));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, protocol::FrameKind::opened);
    EXPECT_EQ(frame->opened.pageCount, 1200);
    EXPECT_EQ(frame->opened.sizes, opened.sizes);
    ASSERT_TRUE(protocol::takeFrame(buffer, frame));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, protocol::FrameKind::page);
    EXPECT_EQ(frame->page.index, 7);
    EXPECT_EQ(frame->page.pointSize, QSizeF(200, 300));
    EXPECT_EQ(frame->page.image, page.image);
    EXPECT_TRUE(buffer.isEmpty());
}

// What a helper taken over by its file might send is refused before anything
// is built from it.
TEST(PdfRenderProtocolTest, FramesBeyondTheBoundsAreRefused)
{
    const int limit = protocol::pageWidthLimit;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Kind 1 carries an opened payload and kind 2 a page. The first case has no payload at all:
    // its declared length alone must get it refused, not waited for. A 10 by 10 page needs 10 * 10
    // * 4 = 400 bytes of pixels, so 399 and 401 both fail.
    const Case cases[] = {
        {"declared longer than any frame", frameOf(2, QByteArray(), protocol::frameLimit + 1)},
        {"unknown kind", frameOf(9, QByteArray("x"))},
        {"pixels one byte short", frameOf(2, pagePayload(0, 10, 10, 10 * 10 * 4 - 1))},
        {"pixels one byte over", frameOf(2, pagePayload(0, 10, 10, 10 * 10 * 4 + 1))},
        {"wider than asked for at most", frameOf(2, pagePayload(0, limit + 1, 1, qint64(limit + 1) * 4))},
        {"more pixels than a page holds", frameOf(2, pagePayload(0, limit, limit + 1, 0))},
        {"no width", frameOf(2, pagePayload(0, 0, 10, 0))},
        {"negative page", frameOf(2, pagePayload(-1, 1, 1, 4))},
        {"no pages", frameOf(1, openedPayload(0, {}, 0))},
        {"more pages than counted", frameOf(1, openedPayload(protocol::pageCountLimit + 1, {}, 0))},
        {"more sizes than pages", frameOf(1, openedPayload(1, {QSizeF(1, 1), QSizeF(1, 1)}, 2))},
        {"sizes missing", frameOf(1, openedPayload(3, {QSizeF(1, 1)}, 2))},
        {"bytes after the sizes", frameOf(1, openedPayload(1, {QSizeF(1, 1)}, 1) + "x")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QByteArray buffer = row.bytes;
        std::optional<protocol::Frame> frame;
        EXPECT_FALSE(protocol::takeFrame(buffer, frame));
        EXPECT_FALSE(frame);
    }
}

TEST(PdfRenderProtocolTest, PagesAreDrawnWithinThePixelBound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QSizeF points;
        int width;
        QSize pixels;
    };
    // Height follows from the page's proportions: 300 * 100 / 200 = 150. A width of 5000 is cut to
    // 4096. The strip would be 1000 by 100000, or 100 million pixels, so both sides shrink
    // together, to 409 by 40960. Sizes that cannot be drawn give a default QSize.
    const Case cases[] = {
        {"fitted to the width", QSizeF(200, 300), 100, QSize(100, 150)},
        {"wider than drawn at most", QSizeF(100, 100), 5000, QSize(4096, 4096)},
        {"a long strip, scaled down to the bound", QSizeF(100, 10000), 1000, QSize(409, 40960)},
        {"no height", QSizeF(100, 0), 100, QSize()},
        {"negative", QSizeF(-100, 100), 100, QSize()},
        {"not a number", QSizeF(nan, 100), 100, QSize()},
        {"larger than any page", QSizeF(100, 1e9), 100, QSize()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QSize pixels = protocol::pixelSize(row.points, row.width);
        EXPECT_EQ(pixels, row.pixels);
        // A default QSize has sides of -1, so its product is 1 and passes here too. The cast comes
        // before the multiplication to keep it out of int range trouble.
        EXPECT_LE(qint64(pixels.width()) * pixels.height(), protocol::pagePixelsLimit);
    }
}

TEST(PdfRenderProtocolTest, RequestsAreReadBackOrRefused)
{
    EXPECT_EQ(protocol::parseRequest(protocol::pageRequest(12, 700)), (std::pair {12, 700}));
    // A request is exactly two numbers, page and width. The width 5000 is refused here, although
    // pixelSize cuts the same width down. The last line has letters O in place of zeros.
    for (const char* line : {"", "12", "12 700 1", "-1 700", "12 0", "12 5000", "x 700", "12 7OO"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(protocol::parseRequest(QByteArray(line)));
    }
}

} // namespace
} // namespace velmora::app
