#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace velmora::ImageThumbnail {

// A small picture of the image file at `path`, its long side at most
// `maxPixelSize` (never enlarged), with the file's orientation applied.
// JPEGs are decoded at reduced size; HEIF/HEIC through libheif; the other
// formats through Qt's image readers. Absent when the file cannot be read.
std::optional<QImage> make(const QString& path, int maxPixelSize);

// Width × height in pixels from the file's headers, 0 when unknown.
qint64 pixelCount(const QString& path);

} // namespace velmora::ImageThumbnail
