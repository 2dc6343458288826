#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace velmora::app::PdfRenderProtocol {

// What the preview and its PDF helper process say to each other. The window
// writes one request a line to the helper's standard input; the helper
// answers on its standard output in frames: a header of two native-endian
// 32-bit words (kind, payload length) and the payload. Both ends are the same
// binary on the same machine.
//
// The helper has read an untrusted file and may have been taken over by it,
// so the window checks every frame against these bounds before it builds
// anything from it, and never decodes a picture format: pages arrive as raw
// pixels of an exact size.

// The argument that starts the program as the helper; the file's path follows.
inline constexpr char renderArgument[] = "--render-pdf";

enum class FrameKind : quint32 { opened = 1, page = 2 };

inline constexpr qsizetype headerBytes = 8;
// Page sizes sent with the opening frame; the rest arrive with their pages.
inline constexpr int knownSizesLimit = 256;
// A drawn page holds at most this many pixels and is at most this wide.
inline constexpr qint64 pagePixelsLimit = 16 * 1024 * 1024;
inline constexpr int pageWidthLimit = 4096;
inline constexpr int pageCountLimit = 10'000'000;
inline constexpr qint64 frameLimit = pagePixelsLimit * 4 + 64;
// Pages are drawn in this format: four bytes a pixel, white underneath.
inline constexpr QImage::Format pageFormat = QImage::Format_RGB32;

struct Opened {
    int pageCount = 0;
    // Sizes in points of the first pages (at most knownSizesLimit).
    QList<QSizeF> sizes;
};

struct Page {
    int index = 0;
    QSizeF pointSize;
    QImage image;
};

// A page size is usable when both sides are finite and positive.
bool usableSize(QSizeF size);
// The pixel size a page of `pointSize` is drawn at for `width` pixels,
// scaled down to stay within pagePixelsLimit; empty for an unusable size.
QSize pixelSize(QSizeF pointSize, int width);

QByteArray openedFrame(const Opened& opened);
QByteArray pageFrame(const Page& page);
QByteArray pageRequest(int index, int width);
// Parses a request line; none for anything malformed.
std::optional<std::pair<int, int>> parseRequest(const QByteArray& line);

struct Frame {
    FrameKind kind = FrameKind::opened;
    Opened opened;
    Page page;
};
// Takes the next complete frame out of `buffer` into `frame` (left empty
// while the frame is still incomplete). Returns false when a frame is
// malformed or breaks a bound: the helper is then not to be trusted.
bool takeFrame(QByteArray& buffer, std::optional<Frame>& frame);

} // namespace velmora::app::PdfRenderProtocol
