#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace velmora::HeifImage {

// Whether `path` starts like a HEIF/HEIC/AVIF file (reads its first bytes).
bool looksLikeHeif(const QString& path);

// The primary image of a HEIF file, decoded whole with its rotation and
// mirroring applied; absent when it cannot be read or decoded.
std::optional<QImage> read(const QString& path);

// A picture of at least `minPixelSize` on its long side: the smallest such
// thumbnail the file stores, else the primary image decoded whole; rotation
// and mirroring applied. Absent when neither can be decoded.
std::optional<QImage> readSmall(const QString& path, int minPixelSize);

// Width and height of the primary image from the file's headers (no
// decoding), orientation applied; an invalid size when unknown.
QSize pixelSize(const QString& path);

// Whether this build of libheif can write HEVC-coded HEIF files.
bool canWrite();

// Writes `image` as a HEIC file with the given lossy quality (0..100);
// false when no encoder is available or writing fails. With a positive
// `thumbnailPixelSize` the file also stores a thumbnail of that long side,
// as camera files do (none when the image is no larger).
bool write(const QImage& image, const QString& path, int quality = 80, int thumbnailPixelSize = 0);

} // namespace velmora::HeifImage
