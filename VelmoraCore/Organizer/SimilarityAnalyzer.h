#pragma once

#include "Files/ScannedFile.h"
#include "Organizer/CleanupCandidate.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

class PauseGate;

// Finds numbered copies (a file named like another file of the same folder
// plus a copy marker) and similar photos (the same picture in another size
// or format, by a 64-bit difference hash of a tiny grey thumbnail and the
// colours of that thumbnail's cells). Both
// give low-confidence candidates. Stateless; safe from any thread; reads
// image files only and never changes the file system.
namespace SimilarityAnalyzer {

// (images done, images to do).
using ImageProgress = std::function<void(int done, int total)>;

// Size of the thumbnail's long side the hash is made from.
inline constexpr int kThumbnailMaxPixelSize = 64;

// Lower-case extensions of the files that count as images.
const QSet<QString>& imageExtensions();

// The name the source of a copy would have ("photo (2).jpg" -> "photo.jpg");
// absent when the name carries no copy marker.
std::optional<QString> originalName(const QString& copyName);

// One candidate per non-package file whose source file (same folder) is
// among `files` and is another file than it (not a hard link of it), in
// input order.
QList<CleanupCandidate> numberedCopies(const QList<ScannedFile>& files);

// Neighbour pairs of the hash's grid whose grey values differ by less than
// this are alike: their bit tells nothing of the picture.
inline constexpr int kDetailGreyStep = 3;
// A picture tells itself apart only when at least this many neighbour pairs
// step down clearly and as many step up clearly. A flat colour or a gradient
// from top to bottom steps nowhere, a gradient from side to side one way
// only: their hashes are (nearly) all zeros or all ones, whatever they show,
// and within a few bits of each other.
inline constexpr int kMinDetailSteps = 6;

// Cells of the grid the hash is made from (9 × 8).
inline constexpr int kHashCells = 72;

// The hash compares brightness only: pictures of one layout in other colours
// hash alike. Two pictures count as one only when their colours agree too,
// cell by cell of the hash's grid: a cell's tint is its red and its blue
// against its green, so that a brighter or darker copy keeps it. Tints that
// differ by more than this (the two differences summed) make a cell differ.
inline constexpr int kTintTolerance = 48;
// A copy may differ in this many cells and still be the same picture: a
// caption, date or stamp added in a corner.
inline constexpr int kMaxTintedCells = 4;

// A difference hash with what it says of its picture.
struct ImageHash {
    quint64 bits = 0;
    bool hasDetail = false; // see kMinDetailSteps
    // The mean colour of each cell of the grid, row by row from the top
    // left, over black where the picture is transparent.
    std::array<QRgb, kHashCells> colours{};
    bool operator==(const ImageHash&) const = default;
};

// Whether two pictures' colours agree, cell by cell (see kTintTolerance).
bool coloursAgree(const ImageHash& a, const ImageHash& b);

// The difference hash of an image file (thumbnail of at most 64 px, its
// orientation applied); absent when the file cannot be read as an image.
std::optional<ImageHash> imageHash(const QString& path);
// The difference hash of a bitmap: squeezed to 9 × 8 grey pixels over
// black, each of a row's 8 neighbour pairs gives 1 when the left pixel is
// brighter; the top row's first pair is bit 63. Absent for a null image.
std::optional<ImageHash> imageHash(const QImage& image);
// The bits of imageHash.
std::optional<quint64> differenceHash(const QString& path);
std::optional<quint64> differenceHash(const QImage& image);

// Width × height from the file's headers, 0 when unknown.
qint64 pixelCount(const QString& path);

// Groups the first `maxImages` images of `files` whose hashes differ in at
// most `maxDistance` bits and whose colours agree (transitively), and offers
// every member of a group
// but the one with the most pixels (then the larger file, then the earlier).
// Images whose hash has no detail take no part, and another name of the
// kept file (a hard link) is never offered.
// Images are decoded on a pool of one thread per core, each waiting at
// `pause`; `progress` is called on the calling thread, in input order.
// Throws ToolError::cancelled only.
QList<CleanupCandidate> similarImages(const QList<ScannedFile>& files, int maxImages, int maxDistance,
                                      std::stop_token stop = {}, const PauseGate* pause = nullptr,
                                      const ImageProgress& progress = {});

} // namespace SimilarityAnalyzer

} // namespace velmora
